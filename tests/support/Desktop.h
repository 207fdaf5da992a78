#pragma once
// What a person does on the test screen (pointer and keys through xdotool), and Snipora's
// windows as the end-to-end tests find them.
#include <windows.h>

#include <cstdint>
#include <string>

#include "TestSupport.h"

namespace e2e {

// Polls `condition` every 20 ms until it holds or `ms` pass, without handling this thread's
// messages. Handling them while Wine's file dialog in Snipora closes can block the test
// process for good, so the tests that drive Snipora's windows wait this way.
template <typename F>
bool Poll(F condition, DWORD ms) {
    return testsupport::PollWith(condition, ms, [] { Sleep(20); });
}

// Runs xdotool with `args` and waits until it is done. Wine does not wait for a Unix program
// it starts, so xdotool itself creates a marker file once the commands before it ran; without
// this, a key typed after a click could arrive before it.
void Xdo(const std::wstring& args);

// Types plain text (letters, digits, . - _ \ : and blanks) as key presses; xdotool's "type"
// would swallow the commands after it.
void TypeText(const std::wstring& text);

// Types `text` into the edit control `field` of another program as a person would (click,
// select all, type) until the field holds exactly that text: keys sent while the window is
// still taking the focus can be lost on a busy machine. False after three tries.
bool TypeIntoField(HWND field, const std::wstring& text);

// Moves the pointer and gives the window under it a moment to see the move.
void MoveTo(POINT p);
void Click(POINT p);
// Drags in six steps with the button held, as a hand would; `release` false leaves it down.
void Drag(POINT from, POINT to, bool release = true);

POINT CentreOf(HWND hwnd);
bool Visible(HWND hwnd);

// The built Snipora.exe, and its windows by the role property each announces.
std::wstring Snipora();
HWND ClipWindow();
HWND EditWindow();
HWND ToolWindow();
// A clean start for a case: this program's output unbuffered, every Snipora of the session
// halted ("/HaltAll") and its registry tree deleted. False when its clip window or editor is
// still there after 10 s (then nothing is deleted).
bool FreshStart();
// For tests with a KnownScreen on their own thread, which handle its messages while they wait:
// until the clip window and the tool window show (15 s; then the X server is given a moment to
// show them too), or until the clip window is gone (10 s; then until the picture is drawn again,
// a second at the most).
bool WaitForClip();
bool WaitForClipEnd();

// The editor's canvas: the child dialog of the editor window.
HWND CanvasOf(HWND edit);
// A message box or prompt of Snipora's with the button `id` (IDYES, IDOK), other than the
// editor and the file dialog.
HWND FindBoxWithButton(int id);

// The user's Pictures folder (created when missing), where Snipora saves by default.
std::wstring Pictures();
// The dpi the next program started reads (HKCU\Control Panel\Desktop, LogPixels).
void SetDpi(DWORD dpi);

// `original` (0xRRGGBB) under a cover of `colour` at alpha 160, channel by channel, as `got`
// shows on the screen.
bool IsCoveredBy(uint32_t got, uint32_t original, uint32_t colour);
// The same under the default mask: white at alpha 160.
bool IsMasked(uint32_t got, uint32_t original);

}  // namespace e2e
