/*
 * Fills the pen page's dialog and keeps its two check boxes in step with the registry.
 * OnInitDialog builds the font, places the boxes and ticks them from ReadChoice; from then on
 * HandleMessage passes clicks to OnCheckBoxClicked, which stores the new state and reports a word
 * to the host. Both paths work from the rows of kCheckBoxes, which tie a control to its registry
 * value and event words. The background is painted here too, so that page and boxes share the
 * window colour.
 */
#include "plugin/PNLFunctionPenDetailViewWnd.h"

#include "framework/Resources.h"
#include "plugin/PNLFunctionPen.h"
#include "plugin/PenLaunchSettings.h"
#include "plugin/res/SPSettingIds.h"

namespace {

struct CheckBoxRole {
    int id;
    const wchar_t* value;
    const wchar_t* checkedWord;
    const wchar_t* uncheckedWord;
};

// The order matters: OnInitDialog pairs row i with caption i of its own texts array and places it
// at i times kBoxPitch.
constexpr CheckBoxRole kCheckBoxes[] = {
    {IDC_PEN_LAUNCH_CLIP, penlaunch::kPenLaunchOrvoClip, L"LaunchSP", L"CloseSP"},
    {IDC_PEN_LAUNCH_PAPER, penlaunch::kPenLaunchOrvoPaper, L"LaunchNote", L"CloseNote"},
};

// Both check boxes, in 1/96 inch: at (0, 0) and (0, 24), 460 × 17.
constexpr int kBoxWidth = 460;
constexpr int kBoxHeight = 17;
constexpr int kBoxPitch = 24;

}  // namespace

CPNLFunctionPenDetailViewWnd::CPNLFunctionPenDetailViewWnd(CPNLFunctionPen& function)
    : CPNLDetailWndBase(IDD_PEN_PAGE), function_(function) {
    // Without a screen DC both values stay at the header's 96, which means no scaling.
    if (HDC screen = GetDC(nullptr)) {
        dpiX_ = GetDeviceCaps(screen, LOGPIXELSX);
        dpiY_ = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
}

BOOL CPNLFunctionPenDetailViewWnd::OnInitDialog() {
    const std::wstring face = res::LoadStr(IDS_PEN_FONT_FACE);
    LOGFONTW logFont{};
    // A negative height asks for the character height, not the cell height: 9 points give -12 at
    // 96 dpi and -18 at 144.
    logFont.lfHeight = -MulDiv(9, dpiY_, 72);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    // Copies at most 31 characters; the zeroed LOGFONTW supplies the terminator that wcsncpy
    // leaves out for a longer name.
    wcsncpy(logFont.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    font_.reset(CreateFontIndirectW(&logFont));

    const UINT texts[] = {IDS_PEN_LAUNCH_CLIP, IDS_PEN_LAUNCH_PAPER};
    for (size_t i = 0; i < std::size(kCheckBoxes); ++i) {
        HWND box = Item(kCheckBoxes[i].id);
        if (!box)
            continue;
        if (font_)
            SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        SetWindowTextW(box, res::LoadStr(texts[i]).c_str());
        // Every size and the vertical place follow the vertical dpi, the horizontal place the
        // horizontal one.
        const int y = MulDiv(static_cast<int>(i) * kBoxPitch, dpiY_, 96);
        // At 144 dpi in both directions the second box lands at (0, 36) and measures 690 × 26, as
        // MulDiv rounds 25.5 up.
        SetWindowPos(box, nullptr, MulDiv(0, dpiX_, 96), y, MulDiv(kBoxWidth, dpiY_, 96), MulDiv(kBoxHeight, dpiY_, 96),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        CheckDlgButton(hwnd(), kCheckBoxes[i].id,
                       penlaunch::ReadChoice(kCheckBoxes[i].value) ? BST_CHECKED : BST_UNCHECKED);
    }
    ScanTabStops();
    return TRUE;
}

void CPNLFunctionPenDetailViewWnd::OnCheckBoxClicked(int id) {
    for (const CheckBoxRole& role : kCheckBoxes) {
        if (role.id != id)
            continue;
        const bool checked = IsDlgButtonChecked(hwnd(), id) == BST_CHECKED;
        // A failed write is not shown to the user; the host hears of the change all the same.
        penlaunch::WriteChoice(role.value, checked);
        function_.ReportEvent(checked ? role.checkedWord : role.uncheckedWord);
    }
}

std::optional<LRESULT> CPNLFunctionPenDetailViewWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            if ((LOWORD(wParam) == IDC_PEN_LAUNCH_CLIP || LOWORD(wParam) == IDC_PEN_LAUNCH_PAPER) &&
                HIWORD(wParam) == BN_CLICKED) {
                OnCheckBoxClicked(LOWORD(wParam));
                return 0;
            }
            break;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            if (id != IDC_PEN_LAUNCH_CLIP && id != IDC_PEN_LAUNCH_PAPER)
                break;
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
            // A system brush belongs to Windows, so nobody has to delete it.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(hwnd(), &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_WINDOW));
            return TRUE;
        }
        case WM_PAINT:
            // Marks the page as painted; an area left invalid would bring WM_PAINT again and
            // again.
            ValidateRect(hwnd(), nullptr);
            return 0;
        case WM_DESTROY: {
            auto result = CPNLDetailWndBase::HandleMessage(msg, wParam, lParam);
            font_.reset();
            return result;
        }
        default:
            break;
    }
    return CPNLDetailWndBase::HandleMessage(msg, wParam, lParam);
}
