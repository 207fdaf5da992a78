#pragma once
#include <windows.h>

// What the settings dialog, the notices and the About dialog share: placing a window and its
// controls from layout rectangles, the high-contrast test and the notices' icon.
namespace dialogs {

bool HighContrastOn();

// Gives the window a client area of the layout's size (the frame added), at the layout's
// position, then centres it on the desktop.
void SizeClientAndCentre(HWND window, const RECT& layout);
void CentreOnDesktop(HWND window);

// Moves and sizes a child window; a missing control is skipped.
void MoveControl(HWND control, const RECT& rect);
void MoveControl(HWND dialog, int id, const RECT& rect);

// Icon resource `id` at `pixels` square (the caller destroys it); null when it is missing.
HICON LoadSizedIcon(UINT id, int pixels);
// The notices' icon size by horizontal dpi: 32 below 120, 40 below 144, 48 from 144.
int NoticeIconPixels(int dpiX);

// Shared by the copy and video notices' WM_COPYDATA: shows the settings dialog without a parent
// unless one is open in the session, then brings `notice` forward again.
void ShowSettingsIfClosed(HWND notice);

}  // namespace dialogs
