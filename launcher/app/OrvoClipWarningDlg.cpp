/*
 * Builds and runs the notice dialog from a template whose controls are placed in code. The
 * constructor measures the screen's dpi, which OnInitDialog needs to size the window, choose
 * between the link and the plain text control, and fill in the strings for the kind. From then on
 * HandleMessage paints the background, colours the controls, opens the link and ends the dialog.
 * The high-contrast flag is cached and read again on a theme change.
 */
#include "launcher/app/OrvoClipWarningDlg.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "common/SessionHelpers.h"
#include "common/UsageStats.h"
#include "framework/Resources.h"
#include "launcher/res/resource.h"

namespace {

// Layout numbers at 96 dpi; at 144 dpi the 90 by 23 button becomes 135 by 35. The button offsets
// run from the client area's right and bottom edges to the button's top left corner, leaving
// margins of 102 - 90 = 12 and 33 - 23 = 10. The 43 high band thus leaves 10 above the button too.
constexpr int kIconAt = 22;
constexpr int kButtonRight = 102;
constexpr int kButtonBottom = 33;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 23;
constexpr int kButtonBand = 43;

bool UsesLink(int kind) {
    return kind == 1 || kind == 2;
}

}  // namespace

COrvoClipWarningDlg::COrvoClipWarningDlg(int kind) : CDialogBase(IDD_ORVOCLIP_WARNING), kind_(kind) {
    if (HDC screen = GetDC(nullptr)) {
        dpiX_ = GetDeviceCaps(screen, LOGPIXELSX);
        dpiY_ = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        // ScaleX and ScaleY multiply by these values, so a zero would collapse the layout; both
        // fall back to 96 together.
        if (dpiX_ <= 0 || dpiY_ <= 0)
            dpiX_ = dpiY_ = 96;
    }
    // LR_SHARED leaves the icon owned by the system, so this class must not destroy it.
    icon_ = static_cast<HICON>(LoadImageW(res::Module(), MAKEINTRESOURCEW(IDI_ORVOCLIP), IMAGE_ICON, 0, 0,
                                          LR_DEFAULTSIZE | LR_SHARED));
}

bool COrvoClipWarningDlg::HighContrastOn() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    // If the query fails, high contrast counts as off.
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

bool COrvoClipWarningDlg::PreTranslateMessage(MSG& msg) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
        return false;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

BOOL COrvoClipWarningDlg::OnInitDialog() {
    const HWND dialog = hwnd();
    if (icon_)
        SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));

    RECT window{}, client{};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    // The layout rectangle describes the client area, while SetWindowPos takes the outer size. A
    // 316 by 239 window with a 300 by 200 client area gives 16 and 39 to add.
    const int extraWidth = (window.right - window.left) - (client.right - client.left);
    const int extraHeight = (window.bottom - window.top) - (client.bottom - client.top);

    const bool link = UsesLink(kind_);
    const RECT frame = res::LoadLayoutRectLastFour(link ? IDS_LAYOUT_LINK_DIALOG : IDS_LAYOUT_VIDEO_DIALOG, dpiX_, dpiY_);
    const HWND shown = Item(link ? IDC_WARNING_LINK : IDC_WARNING_TEXT);
    const HWND hidden = Item(link ? IDC_WARNING_TEXT : IDC_WARNING_LINK);
    // Hiding alone does not disable a control; disabling it as well keeps the unused one from
    // taking input.
    EnableWindow(hidden, FALSE);
    ShowWindow(hidden, SW_HIDE);
    EnableWindow(shown, TRUE);
    ShowWindow(shown, SW_SHOW);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(dialog, nullptr, frame.left, frame.top, width + extraWidth, height + extraHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Measured again because the size has just changed. Centring uses the primary screen: a 400
    // wide window on a 1920 wide screen starts at 760.
    GetWindowRect(dialog, &window);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(dialog, nullptr, (screenWidth - (window.right - window.left)) / 2,
                 (screenHeight - (window.bottom - window.top)) / 2, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowTextW(dialog, kind_ == 1 ? L"Orvo Paper" : L"Orvo Clip");

    const HWND iconControl = Item(IDC_WARNING_ICON);
    SendMessageW(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_EXCLAMATION)), 0);
    SetWindowPos(iconControl, nullptr, ScaleX(kIconAt), ScaleY(kIconAt), 0, 0, SWP_NOZORDER | SWP_NOSIZE);

    const UINT textId = kind_ == 1 ? IDS_WARNING_ORVOPAPER_MISSING
                        : kind_ == 2 ? IDS_WARNING_SNIPORA_MISSING
                                     : IDS_WARNING_VIDEO_RUNNING;
    const RECT text = res::LoadLayoutRectLastFour(link ? IDS_LAYOUT_LINK_TEXT : IDS_LAYOUT_VIDEO_TEXT, dpiX_, dpiY_);
    SetWindowPos(shown, nullptr, text.left, text.top, text.right - text.left, text.bottom - text.top, SWP_NOZORDER);
    SetWindowTextW(shown, res::LoadStr(textId).c_str());

    const HWND ok = Item(IDC_WARNING_OK);
    // Positions inside the dialog are client coordinates, so this uses width and height without
    // the frame extras.
    SetWindowPos(ok, nullptr, width - ScaleX(kButtonRight), height - ScaleY(kButtonBottom), ScaleX(kButtonWidth),
                 ScaleY(kButtonHeight), SWP_NOZORDER);
    SetWindowTextW(ok, res::LoadStr(IDS_WARNING_OK).c_str());

    AnnounceRole(kRoleProp);
    ForceForegroundActivateFirst(dialog);
    ShowWindow(dialog, SW_SHOWNORMAL);
    SetFocus(ok);
    highContrast_ = HighContrastOn();
    // FALSE tells the dialog manager that the focus was set here; TRUE would let it choose a
    // control itself.
    return FALSE;
}

void COrvoClipWarningDlg::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd(), &paint);
    RECT client{};
    GetClientRect(hwnd(), &client);
    RECT band = client;
    band.top = client.bottom - ScaleX(kButtonBand);
    RECT upper = client;
    upper.bottom = band.top;
    // System colour brushes follow the user's colour scheme and are owned by the system, so they
    // are not deleted.
    FillRect(dc, &upper, GetSysColorBrush(COLOR_WINDOW));
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
    EndPaint(hwnd(), &paint);
}

std::optional<LRESULT> COrvoClipWarningDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers the whole client area
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        // Other controls, the OK button among them, keep their default colours, and in high
        // contrast so do these three, so the user's scheme is not overridden with white.
        if (highContrast_ || (id != IDC_WARNING_LINK && id != IDC_WARNING_TEXT && id != IDC_WARNING_ICON))
            return std::nullopt;
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
        // A stock brush needs no cleanup, which matters because this message arrives at each
        // repaint of a control.
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The link reacts to clicks only (NM_RETURN from the keyboard is passed over).
        if (header->idFrom == IDC_WARNING_LINK && header->code == NM_CLICK && UsesLink(kind_)) {
            usage::RecordEvent(kind_ == 1 ? L"Orvo Clip(desktop),Note,Link" : L"Orvo Clip(desktop),Clip,Link");
            // lParam may be read as NMLINK only after the sender and code have been checked; other
            // notifications carry different structures. The address comes from the link control's
            // own markup.
            const auto* link = reinterpret_cast<const NMLINK*>(lParam);
            ShellExecuteW(hwnd(), L"Open", link->item.szUrl, nullptr, nullptr, SW_SHOWNORMAL);
            return 0;
        }
        return std::nullopt;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_WARNING_OK && HIWORD(wParam) == BN_CLICKED) {
            EndDialog(IDOK);
            return 0;
        }
        // Other commands, such as the IDCANCEL that Escape produces, are left to the base class.
        return CDialogBase::HandleMessage(msg, wParam, lParam);
    case WM_THEMECHANGED:
        highContrast_ = HighContrastOn();
        // RDW_ALLCHILDREN makes the controls repaint too, so they ask for their colours again
        // under the new setting.
        RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return std::nullopt;
    case WM_COPYDATA:
        // Only the arrival of the message counts; its data is not read.
        ForceForegroundActivateFirst(hwnd());
        return std::nullopt;
    default:
        return CDialogBase::HandleMessage(msg, wParam, lParam);
    }
}
