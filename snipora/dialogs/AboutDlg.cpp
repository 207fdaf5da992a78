/*
 * Scales a fixed 96-dpi layout to the screen's dpi, fills in the version text and paints a
 * window-coloured band behind the icon and the texts. The dpi is read once in the constructor and
 * used for the font, the layout and the painting. Initialisation creates the title font before the
 * layout, which hands that font to the title control. The colours given to the static controls
 * match the band that the paint handler draws.
 */
#include "snipora/dialogs/AboutDlg.h"

#include "framework/GdiScopes.h"
#include "framework/Resources.h"
#include "framework/WindowSearch.h"
#include "snipora/core/Messages.h"
#include "snipora/dialogs/DialogCommon.h"
#include "snipora/dialogs/VersionFile.h"
#include "snipora/res/DialogsIds.h"
#include "snipora/res/ImageIds.h"

namespace {
constexpr COLORREF kTitleColour = 0x993300;  // packed: blue 0x99, green 0x33, red 0
}  // namespace

CAboutDlg::CAboutDlg() : CDialogBase(IDD_ABOUT) {
    const ScreenDpi dpi = ScreenDpi::Read();
    dpiX_ = dpi.x;
    dpiY_ = dpi.y;
}

// STM_SETICON does not pass ownership to the control, so the icon is freed here.
CAboutDlg::~CAboutDlg() {
    if (icon_)
        DestroyIcon(icon_);
}

// For example, 96 dpi gives 48, 120 gives 64, and 144 or more gives 72.
int CAboutDlg::IconPixels(int dpiX) {
    return dpiX < 120 ? 48 : dpiX < 144 ? 64 : 72;
}

BOOL CAboutDlg::OnInitDialog() {
    versionText_ = res::LoadStr(IDS_ABOUT_VERSION_PREFIX) + versionfile::ReadCurrentVersion();
    SetDlgItemTextW(hwnd(), IDC_ABOUT_VERSION, versionText_.c_str());
    const std::wstring face = res::LoadStr(IDS_HEADING_FONT);
    // The negative height asks for a character height instead of a cell height: 11 points at 96
    // dpi become -15 pixels.
    titleFont_.reset(CreateFontW(-MulDiv(11, dpiY_, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                                 face.c_str()));
    Layout();
    AnnounceRole(kPropVersionWindow);
    winsearch::AllowMessageFromLowerIntegrity(hwnd(), WM_CLOSE);
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    return TRUE;
}

void CAboutDlg::Layout() {
    auto x = [this](int value) { return MulDiv(value, dpiX_, 96); };
    auto y = [this](int value) { return MulDiv(value, dpiY_, 96); };
    SetWindowPos(hwnd(), nullptr, 0, 0, x(400), y(177), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(hwnd(), &client);

    const int pixels = IconPixels(dpiX_);
    icon_ = dialogs::LoadSizedIcon(IDI_SNIPORA, pixels);
    SendDlgItemMessageW(hwnd(), IDC_ABOUT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
    dialogs::MoveControl(hwnd(), IDC_ABOUT_ICON, RECT{x(22), y(22), x(22) + pixels, y(22) + pixels});

    SendDlgItemMessageW(hwnd(), IDC_ABOUT_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_.get()), TRUE);
    // The three text rows start at 82 units and, with this width, end exactly at the client area's
    // right edge.
    const int textWidth = client.right - x(82);
    dialogs::MoveControl(hwnd(), IDC_ABOUT_TITLE, RECT{x(82), y(19), x(82) + textWidth, y(19) + y(21)});
    dialogs::MoveControl(hwnd(), IDC_ABOUT_VERSION, RECT{x(82), y(41), x(82) + textWidth, y(41) + y(16)});
    dialogs::MoveControl(hwnd(), IDC_ABOUT_MORE, RECT{x(82), y(59), x(82) + textWidth, y(59) + y(16)});
    // Placed from the bottom right corner of the client area, so the margins stay 11 units to the
    // right (103 - 92) and 9 below (32 - 23), whatever the frame takes from the window size.
    const int left = client.right - x(103);
    const int top = client.bottom - y(32);
    dialogs::MoveControl(hwnd(), IDC_ABOUT_OK, RECT{left, top, left + x(92), top + y(23)});
}

std::optional<LRESULT> CAboutDlg::OnCtlColorStatic(HDC dc, HWND control) {
    const int id = GetDlgCtrlID(control);
    // A range test on the numbers: a control gets the band's colours only while its id lies
    // between these two, which matters when ids are renumbered.
    if (id < IDC_ABOUT_ICON || id > IDC_ABOUT_MORE)
        return std::nullopt;
    if (id == IDC_ABOUT_TITLE)
        SetTextColor(dc, kTitleColour);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // The control only borrows the returned brush, so the dialog keeps it in a member, creates it
    // on first use and releases it in WM_DESTROY.
    if (!windowBrush_)
        windowBrush_.reset(CreateSolidBrush(GetSysColor(COLOR_WINDOW)));
    return reinterpret_cast<LRESULT>(windowBrush_.get());
}

std::optional<LRESULT> CAboutDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_ABOUT_OK && HIWORD(wParam) == BN_CLICKED) {
            EndDialog(IDOK);
            return 0;
        }
        return CDialogBase::HandleMessage(msg, wParam, lParam);
    case WM_PAINT: {
        // The white band behind the icon and the texts; the rest is the dialog's own face.
        PaintDc paint(hwnd());
        // The band must reach below the contents laid out above: at 96 dpi the icon ends at 22 +
        // 48 = 70 and the last text row at 59 + 16 = 75, both within 98.
        RECT band{0, 0, MulDiv(400, dpiX_, 96), MulDiv(98, dpiY_, 96)};
        FillRect(paint.get(), &band, GetSysColorBrush(COLOR_WINDOW));
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DESTROY:
        windowBrush_.reset();
        return std::nullopt;
    default:
        return CDialogBase::HandleMessage(msg, wParam, lParam);
    }
}
