/*
 * Shows a notice with a check box whose state decides whether ShouldShow asks for the notice
 * again. Initialisation sizes the client area first, because the background bitmap is created in
 * that size, and then places the controls from layout resources. Painting copies the bitmap, while
 * the controls get matching colours through their colour messages. The OK button stores the choice
 * and ends the dialog.
 */
#include "snipora/dialogs/CopyWarnningDlg.h"

#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "framework/GdiScopes.h"
#include "framework/Resources.h"
#include "framework/WindowSearch.h"
#include "snipora/core/Messages.h"
#include "snipora/dialogs/DialogCommon.h"
#include "snipora/res/DialogsIds.h"
#include "snipora/res/ImageIds.h"

CCopyWarnningDlg::CCopyWarnningDlg() : CDialogBase(IDD_COPY_NOTICE) {
    const ScreenDpi dpi = ScreenDpi::Read();
    dpiX_ = dpi.x;
    dpiY_ = dpi.y;
}

// Frees the icon only if WM_DESTROY has not done so already; that handler clears the member, so
// the icon is not destroyed twice.
CCopyWarnningDlg::~CCopyWarnningDlg() {
    if (bigIcon_)
        DestroyIcon(bigIcon_);
}

// Suppression needs a readable value of exactly 1: a stored 0 or 2, or a value that cannot be
// read, still shows the notice.
bool CCopyWarnningDlg::ShouldShow() {
    DWORD suppressed = 0;
    return !CRegistryMgr().GetDWORD(regnames::kSetting, regnames::kCopyWarnning, suppressed) || suppressed != 1;
}

BOOL CCopyWarnningDlg::OnInitDialog() {
    // LoadIconW returns a shared icon that must not be destroyed, unlike bigIcon_, which this
    // class owns and frees.
    icon_ = LoadIconW(res::Module(), MAKEINTRESOURCEW(IDI_SNIPORA));
    SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    dialogs::SizeClientAndCentre(hwnd(), res::LoadLayoutRect(IDS_LAYOUT_COPY_NOTICE_CLIENT, dpiX_, dpiY_));
    SetWindowTextW(hwnd(), res::LoadStr(IDS_COPY_NOTICE_TITLE).c_str());
    AnnounceRole(kPropCopyWarningWindow);
    winsearch::AllowMessageFromLowerIntegrity(hwnd(), WM_CLOSE);
    BuildBackground();

    bigIcon_ = dialogs::LoadSizedIcon(IDI_NOTICE, dialogs::NoticeIconPixels(dpiX_));
    SendDlgItemMessageW(hwnd(), IDC_COPY_NOTICE_ICON, STM_SETICON, reinterpret_cast<WPARAM>(bigIcon_), 0);
    const int iconPixels = dialogs::NoticeIconPixels(dpiX_);
    // The corner is scaled but the size is added as it is, since it was already chosen by dpi: at
    // 144 dpi the corner lies at 33, 33.
    dialogs::MoveControl(hwnd(), IDC_COPY_NOTICE_ICON,
                         RECT{MulDiv(22, dpiX_, 96), MulDiv(22, dpiY_, 96), MulDiv(22, dpiX_, 96) + iconPixels,
                              MulDiv(22, dpiY_, 96) + iconPixels});

    // Each row ties a control to its layout and text resources. A further control needs a row here
    // and, for its colours, its id in OnCtlColor.
    const struct {
        int id;
        UINT layout, text;
    } controls[] = {
        {IDC_COPY_NOTICE_TEXT, IDS_LAYOUT_COPY_NOTICE_TEXT, IDS_COPY_NOTICE_TEXT},
        {IDC_COPY_NOTICE_SUPPRESS, IDS_LAYOUT_COPY_NOTICE_SUPPRESS, IDS_COPY_NOTICE_SUPPRESS},
        {IDC_COPY_NOTICE_OK, IDS_LAYOUT_COPY_NOTICE_OK, IDS_COPY_NOTICE_OK},
    };
    for (const auto& control : controls) {
        dialogs::MoveControl(hwnd(), control.id, res::LoadLayoutRect(control.layout, dpiX_, dpiY_));
        SetDlgItemTextW(hwnd(), control.id, res::LoadStr(control.text).c_str());
    }
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    SetForegroundWindow(hwnd());
    return TRUE;
}

// Draws the two-tone background once, so that painting is a plain copy. On failure it just
// returns, and WM_PAINT fills the client area with the window colour when there is no bitmap to
// copy from.
void CCopyWarnningDlg::BuildBackground() {
    RECT client{};
    GetClientRect(hwnd(), &client);
    if (!background_.Create(client.right, client.bottom, DibSurface::GdiplusView::None) || !background_.Dc())
        return;
    FillRect(background_.Dc(), &client, GetSysColorBrush(COLOR_WINDOW));
    // The band behind the check box and the button; all four values by the horizontal dpi.
    RECT band = res::LoadLayoutRect(IDS_LAYOUT_COPY_NOTICE_BAND, dpiX_, dpiX_);
    FillRect(background_.Dc(), &band, GetSysColorBrush(COLOR_BTNFACE));
}

// Writes 0 as well as 1, so leaving the box unticked also clears an earlier suppression.
void CCopyWarnningDlg::OnOk() {
    const bool ticked = IsDlgButtonChecked(hwnd(), IDC_COPY_NOTICE_SUPPRESS) == BST_CHECKED;
    CRegistryMgr registry;
    if (!registry.KeyExists(regnames::kSetting))
        registry.CreateKey(regnames::kSetting);
    registry.SetDWORD(regnames::kSetting, regnames::kCopyWarnning, ticked ? 1 : 0);
    EndDialog(kResultOk);
}

// The text background colour and the returned brush must be the same colour, or the letters would
// stand in boxes of another shade. The check box takes the button-face colour of the band, the
// other listed controls the window colour, and an unlisted control gets no brush from here. Both
// brushes are created on first use and stay owned by the dialog.
std::optional<LRESULT> CCopyWarnningDlg::OnCtlColor(HDC dc, HWND control) {
    const int id = GetDlgCtrlID(control);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    if (id == IDC_COPY_NOTICE_SUPPRESS) {
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        if (!checkBrush_)
            checkBrush_.reset(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
        return reinterpret_cast<LRESULT>(checkBrush_.get());
    }
    if (id == IDC_COPY_NOTICE_ICON || id == IDC_COPY_NOTICE_TEXT || id == IDC_COPY_NOTICE_OK) {
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        if (!textBrush_)
            textBrush_.reset(CreateSolidBrush(GetSysColor(COLOR_WINDOW)));
        return reinterpret_cast<LRESULT>(textBrush_.get());
    }
    return std::nullopt;
}

bool CCopyWarnningDlg::PreTranslateMessage(MSG& msg) {
    return IsOwnKeyDown(msg) && IsDialogNavigationKey(msg.wParam);
}

std::optional<LRESULT> CCopyWarnningDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_COPY_NOTICE_OK && HIWORD(wParam) == BN_CLICKED) {
            OnOk();
            return 0;
        }
        return CDialogBase::HandleMessage(msg, wParam, lParam);
    case WM_COPYDATA:
        // The data sent along is not read; the arrival of the message alone asks for the settings.
        dialogs::ShowSettingsIfClosed(hwnd());
        return std::nullopt;
    case WM_PAINT: {
        PaintDc paint(hwnd());
        RECT client{};
        GetClientRect(hwnd(), &client);
        if (HDC back = background_.Dc())
            BitBlt(paint.get(), 0, 0, client.right, client.bottom, back, 0, 0, SRCCOPY);
        else
            FillRect(paint.get(), &client, GetSysColorBrush(COLOR_WINDOW));
        return 0;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, because WM_PAINT covers the whole client area; erasing
        // first would only add flicker.
        return 1;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DESTROY:
        background_.Reset();
        textBrush_.reset();
        checkBrush_.reset();
        if (bigIcon_) {
            // WM_DESTROY reaches the dialog while its child controls still exist, so the icon is
            // taken from the control first and the control never holds a destroyed handle.
            SendDlgItemMessageW(hwnd(), IDC_COPY_NOTICE_ICON, STM_SETICON, 0, 0);
            DestroyIcon(bigIcon_);
            bigIcon_ = nullptr;
        }
        return std::nullopt;
    default:
        return CDialogBase::HandleMessage(msg, wParam, lParam);
    }
}
