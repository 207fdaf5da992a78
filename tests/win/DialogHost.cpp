// Shows one of Snipora's dialogs on its own, for screenshots at a chosen screen dpi:
//   dialog_host <settings|copy|video|about>
// The dpi is the one the process reads at start (HKCU\Control Panel\Desktop\LogPixels).
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "framework/GdiplusSession.h"
#include "snipora/dialogs/AboutDlg.h"
#include "snipora/dialogs/CopyWarnningDlg.h"
#include "snipora/dialogs/SettingDlg.h"
#include "snipora/dialogs/VideoWarnningDlg.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), 0xFF};
    InitCommonControlsEx(&icc);
    GdiplusSession gdiplus;
    const std::wstring which = commandLine ? commandLine : L"";
    if (which == L"settings")
        return static_cast<int>(CSettingDlg().DoModal(nullptr));
    if (which == L"copy")
        return static_cast<int>(CCopyWarnningDlg().DoModal(nullptr));
    if (which == L"video")
        return static_cast<int>(CVideoWarnningDlg().DoModal(nullptr));
    if (which == L"about")
        return static_cast<int>(CAboutDlg().DoModal(nullptr));
    return 1;
}
