/*
 * Edits the Fn switch and two colours held in the registry, comparing the controls with the values
 * last loaded or saved to decide whether Apply is enabled. OnInitDialog sizes the window, places
 * and labels the controls, then loads the values into both the controls and the saved fields.
 * Clicks and colour notifications arrive through HandleMessage and are compared with those fields.
 * Save writes the controls' values and makes them the new basis for comparison. The session flag
 * follows the lifetime of the object, not of its window.
 */
#include "snipora/dialogs/SettingDlg.h"

#include <cmath>

#include "base/ClipGeometry.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "common/SessionHelpers.h"
#include "common/SettingFlag.h"
#include "common/UsageStats.h"
#include "framework/GdiScopes.h"
#include "framework/Resources.h"
#include "framework/WindowSearch.h"
#include "snipora/core/Messages.h"
#include "snipora/dialogs/DialogCommon.h"
#include "snipora/res/DialogsIds.h"
#include "snipora/res/ImageIds.h"

namespace {

constexpr DWORD kInkReset = 0x0000FF;   // red, packed
constexpr DWORD kMaskReset = 0xFFFFFF;  // white
constexpr COLORREF kLineColour = RGB(0x7F, 0x7F, 0x7F);
// Both separator lines keep this distance (1/96 inch) from their heading and the right edge.
constexpr int kLineGap = 22;

}  // namespace

CSettingDlg::CSettingDlg() : CDialogBase(IDD_SETTING) {
    const ScreenDpi dpi = ScreenDpi::Read();
    dpiX_ = dpi.x;
    dpiY_ = dpi.y;
    // Set before the window exists, so a request that comes while the dialog is still being
    // created already finds it open.
    settingflag::WriteSettingFlag(1);
}

CSettingDlg::~CSettingDlg() {
    settingflag::WriteSettingFlag(0);
}

bool CSettingDlg::ShowIfClosed(HWND parent) {
    // Has to be tested before the object is made: the constructor sets this same flag, and a later
    // test would find the dialog's own mark.
    if (settingflag::IsSettingDialogOpen())
        return false;
    CSettingDlg dialog;
    dialog.DoModal(parent);
    return true;
}

DWORD CSettingDlg::OpaqueArgb(DWORD packed) {
    // The top byte is dropped because a stored mask colour carries its alpha there. 0xA0FFFFFF
    // becomes 0xFFFFFF and then 0xFFFFFFFF, so comparisons between results of this function see
    // the colour alone.
    return PackedToArgb(packed & 0xFFFFFF);
}

BOOL CSettingDlg::OnInitDialog() {
    icon_ = LoadIconW(res::Module(), MAKEINTRESOURCEW(IDI_SNIPORA));
    SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    usage::RecordEvent(L"SettingOpen");

    inkButton_.AttachButton(hwnd(), IDC_SETTING_INK);
    maskButton_.AttachButton(hwnd(), IDC_SETTING_MASK);
    // The client area gets its final size first, since PlaceControls measures it to find where the
    // separator lines end.
    dialogs::SizeClientAndCentre(hwnd(), res::LoadLayoutRect(IDS_LAYOUT_SETTING_CLIENT, dpiX_, dpiY_));
    PlaceControls();
    SetTexts();
    LoadFnState();
    LoadColours();

    ShowWindow(hwnd(), SW_SHOWNORMAL);
    ForceForegroundRaiseFirst(hwnd());
    AnnounceRole(kPropSettingWindow);
    // Windows blocks such messages from a process of lower integrity unless the window lets them
    // in. WM_COPYDATA brings the dialog forward and WM_CLOSE closes it from outside.
    winsearch::AllowMessageFromLowerIntegrity(hwnd(), WM_COPYDATA);
    winsearch::AllowMessageFromLowerIntegrity(hwnd(), WM_CLOSE);
    return TRUE;
}

void CSettingDlg::PlaceControls() {
    const std::wstring face = res::LoadStr(IDS_HEADING_FONT);
    // Nine points as a pixel height: 12 at 96 dpi, 18 at 144. The minus sign asks for character
    // height rather than cell height. The controls do not take ownership of a font set by
    // WM_SETFONT, so the member keeps it.
    headingFont_.reset(CreateFontW(-MulDiv(9, dpiY_, 72), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                                   face.c_str()));
    const struct {
        int id;
        UINT layout;
    } places[] = {
        {IDC_SETTING_HEADING_HOTKEY, IDS_LAYOUT_SETTING_HEADING_HOTKEY},
        {IDC_SETTING_INTRO, IDS_LAYOUT_SETTING_INTRO},
        {IDC_SETTING_FN, IDS_LAYOUT_SETTING_FN},
        {IDC_SETTING_HEADING_COLOURS, IDS_LAYOUT_SETTING_HEADING_COLOURS},
        {IDC_SETTING_INK_LABEL, IDS_LAYOUT_SETTING_INK_LABEL},
        {IDC_SETTING_MASK_LABEL, IDS_LAYOUT_SETTING_MASK_LABEL},
        {IDC_SETTING_OK, IDS_LAYOUT_SETTING_OK},
        {IDC_SETTING_CANCEL, IDS_LAYOUT_SETTING_CANCEL},
        {IDC_SETTING_APPLY, IDS_LAYOUT_SETTING_APPLY},
        {IDC_SETTING_DEFAULT, IDS_LAYOUT_SETTING_DEFAULT},
        {IDC_SETTING_INK, IDS_LAYOUT_SETTING_INK},
        {IDC_SETTING_MASK, IDS_LAYOUT_SETTING_MASK},
    };
    // A new control needs an entry here and, for its caption, one in SetTexts; an id without a
    // control is skipped.
    for (const auto& place : places)
        dialogs::MoveControl(hwnd(), place.id, res::LoadLayoutRect(place.layout, dpiX_, dpiY_));
    for (int heading : {IDC_SETTING_HEADING_HOTKEY, IDC_SETTING_HEADING_COLOURS})
        SendDlgItemMessageW(hwnd(), heading, WM_SETFONT, reinterpret_cast<WPARAM>(headingFont_.get()), TRUE);

    // Each line runs from just right of its heading to just before the right edge, through the
    // heading's vertical middle.
    RECT client{};
    GetClientRect(hwnd(), &client);
    // At 144 dpi the gap of 22 becomes 33, so in a client area 600 wide both lines end at 567.
    const float end = static_cast<float>(client.right - MulDiv(kLineGap, dpiX_, 96));
    const UINT headings[2] = {IDS_LAYOUT_SETTING_HEADING_HOTKEY, IDS_LAYOUT_SETTING_HEADING_COLOURS};
    for (int i = 0; i < 2; ++i) {
        const RECT heading = res::LoadLayoutRect(headings[i], dpiX_, dpiY_);
        // Half the height is rounded down: a heading from 10 to 31 gives 10 + 21 / 2 = 20.
        const float y = static_cast<float>(heading.top + (heading.bottom - heading.top) / 2);
        lines_[i][0] = static_cast<float>(heading.right + MulDiv(kLineGap, dpiX_, 96));
        lines_[i][1] = y;
        lines_[i][2] = end;
        lines_[i][3] = y;
    }
}

void CSettingDlg::SetTexts() {
    SetWindowTextW(hwnd(), res::LoadStr(IDS_SETTING_TITLE).c_str());
    const struct {
        int id;
        UINT text;
    } texts[] = {
        {IDC_SETTING_HEADING_HOTKEY, IDS_SETTING_HEADING_HOTKEY},
        {IDC_SETTING_INTRO, IDS_SETTING_INTRO},
        {IDC_SETTING_FN, IDS_SETTING_FN},
        {IDC_SETTING_HEADING_COLOURS, IDS_SETTING_HEADING_COLOURS},
        {IDC_SETTING_INK_LABEL, IDS_SETTING_INK_LABEL},
        {IDC_SETTING_MASK_LABEL, IDS_SETTING_MASK_LABEL},
        {IDC_SETTING_OK, IDS_SETTING_OK},
        {IDC_SETTING_CANCEL, IDS_SETTING_CANCEL},
        {IDC_SETTING_APPLY, IDS_SETTING_APPLY},
        {IDC_SETTING_DEFAULT, IDS_SETTING_DEFAULT},
        {IDC_SETTING_INK, IDS_SETTING_INK},
        {IDC_SETTING_MASK, IDS_SETTING_MASK},
    };
    for (const auto& text : texts)
        SetDlgItemTextW(hwnd(), text.id, res::LoadStr(text.text).c_str());
    const std::wstring other = res::LoadStr(IDS_COLOUR_OTHER);
    inkButton_.SetOtherCaption(other);
    maskButton_.SetOtherCaption(other);
}

void CSettingDlg::LoadFnState() {
    CRegistryMgr registry;
    registry.EnsureOnOff(regnames::kFn, true);
    // Anything but a clear "on" is taken as 0, so savedFn_ holds 0 or 1 and can be compared
    // directly with the state of the box.
    savedFn_ = registry.GetOnOff(regnames::kFn) == 1 ? 1 : 0;
    CheckDlgButton(hwnd(), IDC_SETTING_FN, savedFn_ ? BST_CHECKED : BST_UNCHECKED);
    SetApplyEnabled(false);
}

void CSettingDlg::LoadColours() {
    // Each value through the ensure-default pattern: a value of the wrong type or size counts as
    // unreadable and is replaced by its default.
    CRegistryMgr registry;
    // Read before the mask colour, whose default is built from it. Just the low byte counts: 160
    // becomes 0xA0000000, ready to be joined to a 24-bit colour.
    maskAlpha_ = (registry.EnsureExactDWORD(regnames::kColor, regnames::kMaskAlpha, regnames::kMaskAlphaDefault) & 0xFF)
                 << 24;
    gridAlpha_ = (registry.EnsureExactDWORD(regnames::kColor, regnames::kGridAlpha, regnames::kGridAlphaDefault) & 0xFF)
                 << 24;
    // Ink is stored without alpha, unlike the mask below, which has it in the top byte. The
    // buttons receive 24 bits in either case.
    const DWORD ink = registry.EnsureExactDWORD(regnames::kColor, regnames::kInk, regnames::kInkDefault);
    savedInk_ = OpaqueArgb(ink);
    inkButton_.SetColour(ink & 0xFFFFFF);
    // With an alpha of 160, a missing mask colour is created as 0xA0FFFFFF.
    const DWORD mask = registry.EnsureExactDWORD(regnames::kColor, regnames::kMask, maskAlpha_ | kMaskReset);
    savedMask_ = OpaqueArgb(mask);
    maskButton_.SetColour(mask & 0xFFFFFF);
    inkChanged_ = maskChanged_ = false;
}

// Shared by OK and Apply. Fn is written when the box differs from savedFn_, while both colours are
// written on each call. The saved fields move along with the writes, so after Apply further
// changes are measured against the new values.
void CSettingDlg::Save() {
    CRegistryMgr registry;
    registry.EnsureOnOff(regnames::kFn, true);
    const int box = FnBoxChecked() ? 1 : 0;
    if (box != savedFn_) {
        registry.SetString(regnames::kStartup, regnames::kFn, box ? regnames::kOn : regnames::kOff);
        savedFn_ = box;
    }
    // The key may have been removed while the dialog was open, so it is made again before the two
    // colour values are written.
    if (!registry.KeyExists(regnames::kColor))
        registry.CreateKey(regnames::kColor);
    const DWORD ink = inkButton_.Colour() & 0xFFFFFF;
    registry.SetDWORD(regnames::kColor, regnames::kInk, ink);
    savedInk_ = OpaqueArgb(ink);
    const DWORD mask = maskButton_.Colour() & 0xFFFFFF;
    // Puts back the alpha read when the dialog opened. The colour is cut to 24 bits first, so it
    // cannot disturb that byte: 0xA0000000 with blue, 0xFF0000, gives 0xA0FF0000.
    registry.SetDWORD(regnames::kColor, regnames::kMask, maskAlpha_ | mask);
    savedMask_ = OpaqueArgb(mask);
    inkChanged_ = maskChanged_ = false;
}

bool CSettingDlg::FnBoxChecked() const {
    return IsDlgButtonChecked(hwnd(), IDC_SETTING_FN) == BST_CHECKED;
}

void CSettingDlg::SetApplyEnabled(bool on) {
    EnableWindow(Item(IDC_SETTING_APPLY), on ? TRUE : FALSE);
}

// Compares all three controls afresh instead of relying on inkChanged_ and maskChanged_, which
// OnDefault does not set itself. With savedFn_ at 1 and the colours untouched, clearing the box
// enables Apply and ticking it again disables it.
void CSettingDlg::OnFnClicked() {
    usage::RecordEvent(L"SettingFn");
    const bool same = (FnBoxChecked() ? 1 : 0) == savedFn_ && OpaqueArgb(inkButton_.Colour()) == savedInk_ &&
                      OpaqueArgb(maskButton_.Colour()) == savedMask_;
    SetApplyEnabled(!same);
}

// Updates the flag of the button that changed and leaves the other as it was. Picking the saved
// colour again clears the flag, so Apply can go back to disabled.
void CSettingDlg::OnColourChanged(bool ink) {
    usage::RecordEvent(ink ? L"SettingInk" : L"SettingMask");
    if (ink)
        inkChanged_ = OpaqueArgb(inkButton_.Colour()) != savedInk_;
    else
        maskChanged_ = OpaqueArgb(maskButton_.Colour()) != savedMask_;
    SetApplyEnabled(inkChanged_ || maskChanged_ || (FnBoxChecked() ? 1 : 0) != savedFn_);
}

void CSettingDlg::OnDefault() {
    usage::RecordEvent(L"SettingDefault");
    CheckDlgButton(hwnd(), IDC_SETTING_FN, BST_CHECKED);
    // Enabled without comparing anything, so the defaults can be applied even when they equal the
    // saved values. The mask's alpha is not reset: Save joins the loaded one to white.
    SetApplyEnabled(true);
    inkButton_.SetColour(kInkReset);
    maskButton_.SetColour(kMaskReset);
}

void CSettingDlg::OnPaint() {
    PaintDc paint(hwnd());
    RECT client{};
    GetClientRect(hwnd(), &client);
    // This fill is the background as well, since WM_ERASEBKGND erases nothing.
    FillRect(paint.get(), &client, GetSysColorBrush(COLOR_WINDOW));
    // Declared before `selected` and therefore destroyed after it; GDI does not delete a pen that
    // is still selected into a device context.
    UniqueHandle<GdiObjectTraits> pen(CreatePen(PS_SOLID, 1, kLineColour));
    SelectedObject selected(paint.get(), pen.get());
    for (const auto& line : lines_) {
        MoveToEx(paint.get(), static_cast<int>(std::lround(line[0])), static_cast<int>(std::lround(line[1])), nullptr);
        LineTo(paint.get(), static_cast<int>(std::lround(line[2])), static_cast<int>(std::lround(line[3])));
    }
}

std::optional<LRESULT> CSettingDlg::OnCtlColor(HDC dc, HWND control) {
    const int id = GetDlgCtrlID(control);
    // The test relies on the ids from INTRO to DEFAULT being consecutive. A control numbered
    // outside that range, other than 1008, keeps its default colours.
    if (id != 1008 && (id < IDC_SETTING_INTRO || id > IDC_SETTING_DEFAULT))
        return std::nullopt;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // Made on first use and kept, because the control paints with the brush after this returns and
    // the system does not free it.
    if (!labelBrush_)
        labelBrush_.reset(CreateSolidBrush(GetSysColor(COLOR_WINDOW)));
    return reinterpret_cast<LRESULT>(labelBrush_.get());
}

// The data sent is not read; the message alone is the request to come forward.
void CSettingDlg::OnCopyData() {
    if (settingflag::IsSettingDialogOpen())
        ForceForegroundRaiseFirst(hwnd());
}

std::optional<LRESULT> CSettingDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // The colour buttons report with their own code, so they are tested before the filter
        // below hands codes other than BN_CLICKED to the base class.
        if (id == IDC_SETTING_INK && code == CColourButton::kNotifyChanged) {
            OnColourChanged(true);
            return 0;
        }
        if (id == IDC_SETTING_MASK && code == CColourButton::kNotifyChanged) {
            OnColourChanged(false);
            return 0;
        }
        if (code != BN_CLICKED)
            return CDialogBase::HandleMessage(msg, wParam, lParam);
        switch (id) {
        case IDC_SETTING_APPLY:
            usage::RecordEvent(L"SettingApply");
            Save();
            SetApplyEnabled(false);
            return 0;
        case IDC_SETTING_DEFAULT:
            OnDefault();
            return 0;
        case IDC_SETTING_CANCEL:
            usage::RecordEvent(L"SettingCancel");
            // The same result as OK, so a caller cannot tell from it whether anything was saved.
            EndDialog(kResultDone);
            return 0;
        case IDC_SETTING_OK:
            usage::RecordEvent(L"SettingOk");
            Save();
            EndDialog(kResultDone);
            return 0;
        case IDC_SETTING_FN:
            OnFnClicked();
            return 0;
        default:
            return CDialogBase::HandleMessage(msg, wParam, lParam);
        }
    }
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_COPYDATA:
        OnCopyData();
        return std::nullopt;
    case WM_DESTROY:
        // If a colour request still arrives after this, OnCtlColor makes a new brush, which the
        // member frees with the object.
        labelBrush_.reset();
        headingFont_.reset();
        return std::nullopt;
    default:
        return CDialogBase::HandleMessage(msg, wParam, lParam);
    }
}
