/*
 * Turns layout rectangles into window and control positions, and opens the settings dialog on
 * behalf of a notice. Nothing here scales for dpi, so callers pass rectangles already in pixels.
 * The only state involved is the session's settings flag, which ShowSettingsIfClosed tests before
 * it makes a dialog.
 */
#include "snipora/dialogs/DialogCommon.h"

#include "common/SessionHelpers.h"
#include "common/SettingFlag.h"
#include "framework/Resources.h"
#include "snipora/dialogs/SettingDlg.h"

namespace dialogs {

bool HighContrastOn() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    // A failed query counts as high contrast off.
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

void CentreOnDesktop(HWND window) {
    RECT rect{}, desktop{};
    GetWindowRect(window, &rect);
    GetWindowRect(GetDesktopWindow(), &desktop);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    SetWindowPos(window, nullptr, desktop.left + (desktop.right - desktop.left - width) / 2,
                 desktop.top + (desktop.bottom - desktop.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SizeClientAndCentre(HWND window, const RECT& layout) {
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    // A client rectangle starts at 0,0, so its right and bottom are its size. An outer width of
    // 416 around a client of 400 gives a frame of 16, and a layout 500 wide then needs a window of
    // 516.
    const int frameWidth = (outer.right - outer.left) - client.right;
    const int frameHeight = (outer.bottom - outer.top) - client.bottom;
    SetWindowPos(window, nullptr, layout.left, layout.top, (layout.right - layout.left) + frameWidth,
                 (layout.bottom - layout.top) + frameHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // Has to follow the resize, because it measures the window again.
    CentreOnDesktop(window);
}

void MoveControl(HWND control, const RECT& rect) {
    if (control)
        MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

void MoveControl(HWND dialog, int id, const RECT& rect) {
    MoveControl(GetDlgItem(dialog, id), rect);
}

HICON LoadSizedIcon(UINT id, int pixels) {
    return static_cast<HICON>(LoadImageW(res::Module(), MAKEINTRESOURCEW(id), IMAGE_ICON, pixels, pixels, 0));
}

int NoticeIconPixels(int dpiX) {
    return dpiX < 120 ? 32 : dpiX < 144 ? 40 : 48;
}

void ShowSettingsIfClosed(HWND notice) {
    if (settingflag::IsSettingDialogOpen())
        return;
    // The sender of WM_COPYDATA goes on at once, and the dialog is made outside its sent
    // message (the framework binds no dialog whose WM_INITDIALOG comes inside one).
    ReplyMessage(0);
    CSettingDlg settings;
    settings.DoModal(nullptr);
    // The notice may have been destroyed while the modal settings dialog ran its message loop.
    if (IsWindow(notice))
        ForceForegroundActivateFirst(notice);
}

}  // namespace dialogs
