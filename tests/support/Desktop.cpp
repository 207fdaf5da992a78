/*
 * Acts as the user in the end-to-end tests: xdotool supplies mouse and keyboard input, while Win32
 * calls find the program's windows and read their state. Typing, clicking and dragging all go
 * through Xdo, which waits for each command chain before the next one starts. FreshStart puts the
 * program and its settings back to the beginning; WaitForClip and WaitForClipEnd then mark the
 * appearance and the end of a clip. The pixel checks at the end compare a screen colour with a
 * computed blend.
 */
#include "Desktop.h"

#include <shlobj.h>

#include <cmath>
#include <cstdio>
#include <cwctype>

#include "KnownScreen.h"
#include "TestSupport.h"
#include "common/RegistryNames.h"
#include "framework/UniqueHandle.h"
#include "framework/WindowSearch.h"

namespace e2e {

// xdotool works through its arguments in order, so the touch at the end creates the marker only
// after the input commands before it. The wait for that file ends after 10 seconds at the latest,
// and a timeout is not reported to the caller.
void Xdo(const std::wstring& args) {
    const std::wstring marker = testsupport::UniqueHostPath(L"snip-xdo");
    const std::wstring windowsMarker = testsupport::WindowsPathOf(marker);
    testsupport::RunUnix(L"/usr/bin/xdotool " + args + L" exec --sync /usr/bin/touch " + marker);
    Poll([&] { return testsupport::FileExists(windowsMarker); }, 10000);
    DeleteFileW(windowsMarker.c_str());
}

// Turns the text into xdotool key names and sends them in one call: "a-1.png" becomes "a minus 1
// period p n g". Characters without a mapping here are skipped.
void TypeText(const std::wstring& text) {
    std::wstring keys;
    for (wchar_t c : text) {
        std::wstring key;
        if (iswalnum(c))
            key.assign(1, c);
        else if (c == L'.')
            key = L"period";
        else if (c == L'-')
            key = L"minus";
        else if (c == L'_')
            key = L"underscore";
        else if (c == L'\\')
            key = L"backslash";
        else if (c == L':')
            key = L"colon";
        else if (c == L' ')
            key = L"space";
        else
            continue;
        keys += L" " + key;
    }
    Xdo(L"key --delay 20" + keys);
}

namespace {

// The text of a control of another process (GetWindowText would give the name the window was
// created with, not what the control holds).
std::wstring TextOf(HWND control) {
    wchar_t text[512] = {};
    DWORD_PTR ignored = 0;
    // The timeout keeps a hung control from blocking the test; its text then reads as empty. Text
    // beyond 511 characters is cut, as the 512 include the terminator.
    SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &ignored);
    return text;
}

}  // namespace

bool TypeIntoField(HWND field, const std::wstring& text) {
    auto holds = [&] { return TextOf(field) == text; };
    // Each attempt selects everything first, so the new text replaces whatever a failed attempt
    // left behind. Text containing a character that TypeText skips can never match and uses up all
    // three attempts.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Click(CentreOf(field));
        Xdo(L"key ctrl+a");
        TypeText(text);
        if (Poll(holds, 3000))
            return true;
    }
    printf("[ field  ] holds \"%ls\", not \"%ls\"\n", TextOf(field).c_str(), text.c_str());
    return false;
}

void MoveTo(POINT p) {
    Xdo(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y));
    Sleep(50);
}

void Click(POINT p) {
    MoveTo(p);
    Xdo(L"click 1");
}

// With release false the button stays down after the last move, and the caller has to let it go.
void Drag(POINT from, POINT to, bool release) {
    MoveTo(from);
    Xdo(L"mousedown 1");
    // Six moves, so the window sees a drag and not one jump. Multiplying before dividing makes the
    // last step land exactly on the target: from 100 to 160 gives 110, 120 and so on up to 160.
    for (int i = 1; i <= 6; ++i) {
        Xdo(L"mousemove " + std::to_wstring(from.x + (to.x - from.x) * i / 6) + L" " +
            std::to_wstring(from.y + (to.y - from.y) * i / 6));
        Sleep(30);
    }
    if (release)
        Xdo(L"mouseup 1");
}

POINT CentreOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool Visible(HWND hwnd) {
    return hwnd && IsWindowVisible(hwnd);
}

std::wstring Snipora() {
    return testsupport::BinFolder() + L"Snipora.exe";
}

HWND ClipWindow() {
    return winsearch::FindTopLevelWindowWithProp(L"Snipora_ClipWindow");
}

HWND EditWindow() {
    return winsearch::FindTopLevelWindowWithProp(L"Snipora_EditWindow");
}

HWND ToolWindow() {
    return winsearch::FindTopLevelWindowWithProp(L"Snipora_ToolWindow");
}

bool FreshStart() {
    // Unbuffered, so lines already printed are not lost if the test program is killed.
    setvbuf(stdout, nullptr, _IONBF, 0);
    testsupport::RunAndWait(Snipora(), L"/HaltAll");
    if (!Poll([] { return !ClipWindow() && !EditWindow(); }, 10000))
        return false;
    // Reached only once both windows are gone; after a timeout the settings are left as they were.
    testsupport::DeleteRegistryTree(regnames::kRoot);
    return true;
}

bool WaitForClip() {
    if (!testsupport::WaitFor([] { return Visible(ClipWindow()) && Visible(ToolWindow()); }, 15000))
        return false;
    testsupport::Pause(300);  // let the X server show it
    return true;
}

bool WaitForClipEnd() {
    if (!testsupport::WaitFor([] { return !Visible(ClipWindow()); }, 10000))
        return false;
    // The known picture under the clip window is drawn again by this thread before anything
    // reads the screen (or a new clip captures it). Covered or inverted, it is given a second.
    testsupport::WaitFor([] { return KnownScreen::IsShown(); }, 1000);
    // True says only that the clip window is gone; the wait for the picture does not change the
    // result.
    return true;
}

HWND CanvasOf(HWND edit) {
    // #32770 is the system's dialog class. The null check matters because FindWindowExW with a
    // null parent would search the top-level windows instead.
    return edit ? FindWindowExW(edit, nullptr, L"#32770", nullptr) : nullptr;
}

HWND FindBoxWithButton(int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            wchar_t cls[16] = {};
            GetClassNameW(hwnd, cls, 16);
            // The file dialog (with its name field 1152) is no box; its prompts share its title.
            if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(hwnd) || hwnd == EditWindow() ||
                GetDlgItem(hwnd, 1152) || !GetDlgItem(hwnd, s->id))
                return TRUE;
            // Returning FALSE ends the enumeration, so the first match is the one reported;
            // without a match the result stays null.
            s->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring Pictures() {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_MYPICTURES | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

void SetDpi(DWORD dpi) {
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS)
        RegSetValueExW(key.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
}

// Checks each of the three colour channels for a blend of 95/255 original and 160/255 colour; the
// top byte is ignored. An original of 100 under 255 gives 37.25 + 160 = 197.25, so 197 and 198
// pass. The tolerance of just over 1 leaves room for rounding in either direction.
bool IsCoveredBy(uint32_t got, uint32_t original, uint32_t colour) {
    for (int shift : {0, 8, 16}) {
        const double expected =
            ((original >> shift) & 0xFF) * (95.0 / 255.0) + ((colour >> shift) & 0xFF) * (160.0 / 255.0);
        if (std::fabs(static_cast<double>((got >> shift) & 0xFF) - expected) > 1.01)
            return false;
    }
    return true;
}

bool IsMasked(uint32_t got, uint32_t original) {
    return IsCoveredBy(got, original, 0xFFFFFF);
}

}  // namespace e2e
