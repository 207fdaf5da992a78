/*
 * Shows a fixed message with an icon and one button on a two-tone background, and comes forward
 * again when asked. The dpi read in the constructor serves both the layout in OnInitDialog and the
 * band in OnPaint. The high-contrast state is read before the window is shown and again on a theme
 * change, and it decides who colours the text and icon controls. The large icon belongs to the
 * object and is released with the window or, failing that, by the destructor.
 */
#include "snipora/dialogs/VideoWarnningDlg.h"

#include "common/SessionHelpers.h"
#include "framework/GdiScopes.h"
#include "framework/Resources.h"
#include "framework/WindowSearch.h"
#include "snipora/core/Messages.h"
#include "snipora/dialogs/DialogCommon.h"
#include "snipora/res/DialogsIds.h"
#include "snipora/res/ImageIds.h"

namespace {
// The button-face band at the bottom, in 1/96 inch.
constexpr int kBandHeight = 43;
}  // namespace

CVideoWarnningDlg::CVideoWarnningDlg() : CDialogBase(IDD_VIDEO_NOTICE) {
    const ScreenDpi dpi = ScreenDpi::Read();
    dpiX_ = dpi.x;
    dpiY_ = dpi.y;
}

CVideoWarnningDlg::~CVideoWarnningDlg() {
    // Still set only if WM_DESTROY did not release it; that handler clears the field, so the icon
    // is destroyed once.
    if (bigIcon_)
        DestroyIcon(bigIcon_);
}

BOOL CVideoWarnningDlg::OnInitDialog() {
    // An icon from LoadIconW is shared and must not be destroyed, unlike bigIcon_.
    icon_ = LoadIconW(res::Module(), MAKEINTRESOURCEW(IDI_SNIPORA));
    SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    dialogs::SizeClientAndCentre(hwnd(), res::LoadLayoutRect(IDS_LAYOUT_VIDEO_NOTICE_CLIENT, dpiX_, dpiY_));
    SetWindowTextW(hwnd(), L"Snipora");
    AnnounceRole(kPropViderWarningWindow);
    // Lets a start request from a process of lower integrity reach the window; Windows would
    // otherwise block it.
    winsearch::AllowMessageFromLowerIntegrity(hwnd(), WM_CLIP_VIDEONOTICE);
    winsearch::AllowMessageFromLowerIntegrity(hwnd(), WM_CLOSE);

    const int iconPixels = dialogs::NoticeIconPixels(dpiX_);
    bigIcon_ = dialogs::LoadSizedIcon(IDI_NOTICE, iconPixels);
    SendDlgItemMessageW(hwnd(), IDC_VIDEO_NOTICE_ICON, STM_SETICON, reinterpret_cast<WPARAM>(bigIcon_), 0);
    // At 144 dpi the margin is 33 and the icon 48, so it spans 33 to 81 both ways.
    dialogs::MoveControl(hwnd(), IDC_VIDEO_NOTICE_ICON,
                         RECT{MulDiv(22, dpiX_, 96), MulDiv(22, dpiY_, 96), MulDiv(22, dpiX_, 96) + iconPixels,
                              MulDiv(22, dpiY_, 96) + iconPixels});
    dialogs::MoveControl(hwnd(), IDC_VIDEO_NOTICE_TEXT, res::LoadLayoutRect(IDS_LAYOUT_VIDEO_NOTICE_TEXT, dpiX_, dpiY_));
    SetDlgItemTextW(hwnd(), IDC_VIDEO_NOTICE_TEXT, res::LoadStr(IDS_VIDEO_NOTICE_TEXT).c_str());
    dialogs::MoveControl(hwnd(), IDC_VIDEO_NOTICE_OK, res::LoadLayoutRect(IDS_LAYOUT_VIDEO_NOTICE_OK, dpiX_, dpiY_));
    SetDlgItemTextW(hwnd(), IDC_VIDEO_NOTICE_OK, res::LoadStr(IDS_VIDEO_NOTICE_OK).c_str());

    ForceForegroundActivateFirst(hwnd());
    // Read before ShowWindow so that the first painting of the controls already follows it.
    highContrast_ = dialogs::HighContrastOn();
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    return TRUE;
}

void CVideoWarnningDlg::OnPaint() {
    PaintDc paint(hwnd());
    RECT client{};
    GetClientRect(hwnd(), &client);
    // MulDiv rounds to nearest: at 144 dpi 43 becomes 64.5 and so 65. A client area 200 high is
    // then split at 135, and as a rectangle's bottom edge is exclusive, the two fills do not
    // overlap.
    const int band = MulDiv(kBandHeight, dpiX_, 96);
    RECT upper{0, 0, client.right, client.bottom - band};
    RECT lower{0, client.bottom - band, client.right, client.bottom};
    FillRect(paint.get(), &upper, GetSysColorBrush(COLOR_WINDOW));
    FillRect(paint.get(), &lower, GetSysColorBrush(COLOR_BTNFACE));
}

std::optional<LRESULT> CVideoWarnningDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_VIDEO_NOTICE_OK && HIWORD(wParam) == BN_CLICKED) {
            EndDialog(IDOK);
            return 0;
        }
        return CDialogBase::HandleMessage(msg, wParam, lParam);
    case WM_CLIP_VIDEONOTICE:
        ForceForegroundActivateFirst(hwnd());
        ShowWindow(hwnd(), SW_SHOWNORMAL);
        return 0;
    case WM_COPYDATA:
        // Returns after the settings dialog has closed, if one was opened; the sender was answered
        // before that.
        dialogs::ShowSettingsIfClosed(hwnd());
        return std::nullopt;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_CTLCOLORSTATIC: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        // In high contrast the default colours stay, so the text is not forced onto white.
        if (highContrast_ || (id != IDC_VIDEO_NOTICE_TEXT && id != IDC_VIDEO_NOTICE_ICON))
            return std::nullopt;
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        SetBkColor(dc, RGB(255, 255, 255));
        // A stock brush needs no cleanup.
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    case WM_THEMECHANGED:
        highContrast_ = dialogs::HighContrastOn();
        InvalidateRect(hwnd(), nullptr, TRUE);
        return 1;
    case WM_DESTROY:
        if (bigIcon_) {
            // The control lets go of the icon before it is destroyed, so it never holds a dead
            // handle.
            SendDlgItemMessageW(hwnd(), IDC_VIDEO_NOTICE_ICON, STM_SETICON, 0, 0);
            DestroyIcon(bigIcon_);
            bigIcon_ = nullptr;
        }
        return std::nullopt;
    default:
        return CDialogBase::HandleMessage(msg, wParam, lParam);
    }
}
