/*
 * Runs the small window in which the user picks the clip shape while a clip is on screen. A choice
 * made in the list or with the Edge button updates the description, is sent to the target window
 * as WM_CLIP_SETSHAPE, and is stored for later clips. On creation the stored shape is read back
 * and sent the same way, without being stored again. The background is drawn once into an
 * off-screen surface and copied out on each paint. Escape and closing this window both post
 * WM_CLOSE to the target, which cancels the clip and destroys this window. One object can be
 * created and destroyed repeatedly, so teardown also resets the toggle state.
 */
#include "snipora/capture/ToolWnd.h"

#include "snipora/core/ClipShapeSetting.h"
#include "snipora/dialogs/AboutDlg.h"
#include "snipora/dialogs/SettingDlg.h"
#include "common/SessionHelpers.h"
#include "common/SettingFlag.h"
#include "common/UsageStats.h"
#include "framework/GdiScopes.h"
#include "framework/GdiplusSession.h"
#include "framework/Resources.h"
#include "framework/WindowSearch.h"
#include "snipora/core/Messages.h"
#include "snipora/res/ImageIds.h"
#include "snipora/res/resource.h"

// ---- Dialogs the tool window opens -------------------------------------------------------
namespace {
void ShowAboutDialog(HWND parent) {
    CAboutDlg about;
    about.DoModal(parent);
}
void ShowSettingsDialog(HWND parent) {
    CSettingDlg settings;
    settings.DoModal(parent);
}
}  // namespace
// -------------------------------------------------------------------------------------------

namespace {

// System-menu command of the About entry.
constexpr UINT kSysCommandAbout = 16;

// These fixed colours apply only while high contrast is off; otherwise the system colours replace
// them.
constexpr COLORREF kWindowColour = RGB(0xEE, 0xEE, 0xEE);
constexpr COLORREF kPanelColour = RGB(0xFC, 0xFC, 0xFC);

// The Edge caption's rectangle inside the button at 96 dpi, right of the button's icon.
constexpr RECT kEdgeCaption{33, 11, 300, 35};

// The list's selection field and items are this much lower than its layout rectangle.
constexpr int kListFieldInset = 6;

// The call needs cbSize filled in beforehand. If the query fails, high contrast counts as off.
bool HighContrastOn() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

COLORREF WindowColour() {
    return HighContrastOn() ? GetSysColor(COLOR_WINDOW) : kWindowColour;
}

COLORREF PanelColour() {
    return HighContrastOn() ? GetSysColor(COLOR_BTNFACE) : kPanelColour;
}

// COLORREF keeps red in its lowest byte and GDI+ keeps blue there, so the channels are passed one
// by one. Alpha 0xFF makes the colour opaque.
Gdiplus::Color ToGdiplus(COLORREF colour) {
    return Gdiplus::Color(0xFF, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

void MoveTo(HWND control, const RECT& rect) {
    if (control)
        MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

// Indexed by the list's selected position, so the order must match the entries SetUpControls
// inserts.
const wchar_t* const kShapeEvents[3] = {L"ToolWindowRectangle", L"ToolWindowEllipse", L"ToolWindowFreeForm"};

}  // namespace

// The two dialogs are reached through openAbout_ and openSettings_, so the message handlers don't
// name the dialog classes. The list images are picked by the list's own dpi, while the layout uses
// dpiX_ and dpiY_.
CToolWnd::CToolWnd()
    : CDialogBase(IDD_TOOL_WINDOW), openAbout_(ShowAboutDialog), openSettings_(ShowSettingsDialog) {
    const ScreenDpi dpi = ScreenDpi::Read();
    dpiX_ = dpi.x;
    dpiY_ = dpi.y;
    icon_ = LoadIconW(res::Module(), MAKEINTRESOURCEW(IDI_SNIPORA));
    const int step = ImageStep(shapeList_.DpiX());
    const UINT entries[3] = {UINT(ImageId(IDP_LIST_RECTANGLE, step, 0)), UINT(ImageId(IDP_LIST_ELLIPSE, step, 0)),
                             UINT(ImageId(IDP_LIST_FREE_FORM, step, 0))};
    shapeList_.LoadImages(UINT(ImageId(IDP_LIST_MARKER, step, 0)), entries);
}

// The window goes first, while the members its WM_DESTROY handler uses still exist.
CToolWnd::~CToolWnd() {
    Destroy();
    ReleaseBackBuffer();
}

// SW_SHOWNA shows the window without activating it, so bringing it back after a drag does not take
// the focus from the clip window.
void CToolWnd::Show(bool visible) {
    if (hwnd())
        ShowWindow(hwnd(), visible ? SW_SHOWNA : SW_HIDE);
}

BOOL CToolWnd::OnInitDialog() {
    SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));

    const std::wstring about = res::LoadStr(IDS_ABOUT_MENU);
    // FALSE returns this window's own copy of the system menu, so the additions affect no other
    // window. Without a caption text the menu stays as it is.
    HMENU systemMenu = about.empty() ? nullptr : GetSystemMenu(hwnd(), FALSE);
    if (systemMenu) {
        InsertMenuW(systemMenu, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        InsertMenuW(systemMenu, 2, MF_BYPOSITION | MF_STRING, kSysCommandAbout, about.c_str());
        InsertMenuW(systemMenu, 3, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    }

    const bool landscape = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
    usage::RecordEvent(landscape ? L"Horizontal" : L"Vertical");

    // The order matters: BuildBackBuffer measures the client area that PlaceWindow sets, and
    // ApplyStoredShape selects in the list and button that SetUpControls attaches.
    PlaceWindow();
    SetWindowTextW(hwnd(), res::LoadStr(IDS_TOOL_TITLE).c_str());
    winsearch::SetRoleProp(hwnd(), kPropToolWindow);
    BuildBackBuffer();
    SetUpControls();
    ApplyStoredShape();

    ShowWindow(hwnd(), SW_SHOWNORMAL);
    ForceForegroundRaiseFirst(hwnd());
    return FALSE;  // the keyboard focus stays where it is
}

// The layout gives the client size, so the frame's share is measured from the window as created
// and added. A layout 400 wide with a 16 pixel frame gives a width of 416, and on a 1920 pixel
// screen x becomes 1504.
void CToolWnd::PlaceWindow() {
    const RECT layout = res::LoadLayoutRect(IDS_LAYOUT_TOOL_WINDOW, dpiX_, dpiY_);
    RECT window{}, client{};
    GetWindowRect(hwnd(), &window);
    GetClientRect(hwnd(), &client);
    const int frameWidth = (window.right - window.left) - client.right;
    const int frameHeight = (window.bottom - window.top) - client.bottom;
    const int width = (layout.right - layout.left) + frameWidth;
    const int height = (layout.bottom - layout.top) + frameHeight;
    // Always against the primary screen's right edge; the layout's x is not used.
    const int x = GetSystemMetrics(SM_CXSCREEN) - width;
    SetWindowPos(hwnd(), nullptr, x, layout.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The colours are read here, so the picture keeps those in force when it was built. It must be
// built again after a change of client size.
bool CToolWnd::BuildBackBuffer() {
    ReleaseBackBuffer();
    RECT client{};
    GetClientRect(hwnd(), &client);
    clientX_ = client.left;
    clientY_ = client.top;
    clientWidth_ = client.right - client.left;
    clientHeight_ = client.bottom - client.top;
    if (!back_.Create(clientWidth_, clientHeight_, DibSurface::GdiplusView::Rgb))
        return false;

    Gdiplus::Graphics graphics(back_.Bitmap());
    Gdiplus::SolidBrush window(ToGdiplus(WindowColour()));
    graphics.FillRectangle(&window, 0, 0, clientWidth_, clientHeight_);
    // The panel scales all four values with the horizontal dpi.
    const RECT panel = res::LoadLayoutRect(IDS_LAYOUT_TOOL_PANEL, dpiX_, dpiX_);
    Gdiplus::SolidBrush panelBrush(ToGdiplus(PanelColour()));
    graphics.FillRectangle(&panelBrush, static_cast<INT>(panel.left), static_cast<INT>(panel.top),
                           static_cast<INT>(panel.right - panel.left), static_cast<INT>(panel.bottom - panel.top));
    return true;
}

// The label brush goes too; OnCtlColorStatic makes a new one with the panel colour of that moment.
void CToolWnd::ReleaseBackBuffer() {
    back_.Reset();
    labelBrush_.reset();
}

void CToolWnd::SetUpControls() {
    MoveTo(Item(IDC_TOOL_DESCRIPTION), res::LoadLayoutRect(IDS_LAYOUT_TOOL_DESCRIPTION, dpiX_, dpiY_));

    // Released: the normal image stands in for the disabled and focused looks. Toggled on
    // (image set 1): the pressed image in every look.
    const ButtonImageIds edge = EdgeButtonImages(ImageStep(dpiX_));
    edgeButton_.SetImages(0, edge.normal, edge.pressed, edge.hover, edge.disabled, edge.focused);
    edgeButton_.SetImages(1, edge.pressed, edge.pressed, edge.pressed, edge.pressed, edge.pressed);
    edgeButton_.SetCurrentSet(edgeToggled_ ? 1 : 0);
    if (edgeButton_.AttachButton(hwnd(), IDC_TOOL_EDGE)) {
        MoveTo(edgeButton_.hwnd(), res::LoadLayoutRect(IDS_LAYOUT_TOOL_EDGE, dpiX_, dpiY_));
        edgeButton_.SetUseSystemFace(false);
        edgeButton_.SetBackgroundColour(WindowColour());
        SetWindowTextW(edgeButton_.hwnd(), res::LoadStr(IDS_TOOL_EDGE_CAPTION).c_str());
        const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        edgeButton_.SetTextColours(text, text, text, text, text);
        // The caption rectangle scales with each axis's dpi, and MulDiv rounds to the nearest
        // pixel. At 120 dpi, 33, 11, 300, 35 becomes 41, 14, 375, 44.
        edgeButton_.SetTextRect(RECT{MulDiv(kEdgeCaption.left, dpiX_, 96), MulDiv(kEdgeCaption.top, dpiY_, 96),
                                     MulDiv(kEdgeCaption.right, dpiX_, 96), MulDiv(kEdgeCaption.bottom, dpiY_, 96)});
        // Flush beside the icon rather than centred in the free part.
        edgeButton_.SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }

    if (shapeList_.AttachDlgItem(hwnd(), IDC_TOOL_SHAPES)) {
        const RECT list = res::LoadLayoutRect(IDS_LAYOUT_TOOL_SHAPES, dpiX_, dpiY_);
        // With a layout rectangle 40 high, the field gets 34 and the whole combo box 40 + 3 * 34 +
        // 2 = 144.
        const int fieldHeight = (list.bottom - list.top) - kListFieldInset;
        // A combo box's window height includes its drop-down list: leave room for the three
        // entries below the field.
        const int dropHeight = (list.bottom - list.top) + 3 * fieldHeight + 2;
        SetWindowPos(shapeList_.hwnd(), nullptr, list.left, list.top, list.right - list.left, dropHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(shapeList_.hwnd(), CB_RESETCONTENT, 0, 0);
        const UINT texts[3] = {IDS_SHAPE_RECTANGLE, IDS_SHAPE_ELLIPSE, IDS_SHAPE_FREE_FORM};
        for (int i = 0; i < 3; ++i) {
            // The text lives in a member, so the pointer handed to the list outlasts this loop.
            itemTexts_[i] = res::LoadStr(texts[i]);
            shapeList_.InsertEntry(i, itemTexts_[i].c_str());
        }
        if (fieldHeight > 0) {
            // Index -1 sets the height of the selection field, index 0 that of the list items. A
            // layout rectangle no higher than the inset would give no usable height, hence the
            // check.
            SendMessageW(shapeList_.hwnd(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), fieldHeight);
            SendMessageW(shapeList_.hwnd(), CB_SETITEMHEIGHT, 0, fieldHeight);
        }
    }
}

// Sends the shape to the target even though nothing was clicked, so both windows agree from the
// start. It records no usage event.
void CToolWnd::ApplyStoredShape() {
    const ClipShape stored = ReadClipShape();
    if (stored != ClipShape::Edge) {
        SelectShape(stored);
        SetEdgeToggled(false);
    } else {
        SetDescription(IDS_TOOL_DESCRIBE_EDGE);
        SendShape(ClipShape::Edge);
        SetEdgeToggled(true);
        SendMessageW(shapeList_.hwnd(), CB_SETCURSEL, ShapeListIndex(ClipShape::Edge), 0);
    }
}

void CToolWnd::SelectShape(ClipShape shape) {
    // CB_SETCURSEL raises no CBN_SELCHANGE, so this does not lead back into OnListChoice.
    SendMessageW(shapeList_.hwnd(), CB_SETCURSEL, static_cast<WPARAM>(ShapeListIndex(shape)), 0);
    // The description texts are found by adding the shape's value to the rectangle's id, so those
    // string ids must stay consecutive and in the order of the shape values.
    SetDescription(IDS_TOOL_DESCRIBE_RECTANGLE + static_cast<UINT>(ClipShapeValue(shape)));
    SendShape(shape);
}

// Without a target only the description changes; nothing is stored or toggled. The stored value is
// what the clip window reads when it starts its next clip.
void CToolWnd::OnEdgeChosen() {
    SetDescription(IDS_TOOL_DESCRIBE_EDGE);
    if (!target_)
        return;
    StoreClipShape(ClipShape::Edge);
    SetEdgeToggled(true);
    SendShape(ClipShape::Edge);
    usage::RecordEvent(L"ToolWindowEdge");
}

void CToolWnd::OnListChoice() {
    SetEdgeToggled(false);
    // CB_GETCURSEL gives -1 when nothing is selected. The range check below must come before the
    // value indexes kShapeEvents; position 1, for example, records ToolWindowEllipse.
    currentSelection_ = static_cast<int>(SendMessageW(shapeList_.hwnd(), CB_GETCURSEL, 0, 0));
    if (currentSelection_ < 0 || currentSelection_ > ClipShapeValue(ClipShape::FreeForm))
        return;  // no entry selected: nothing to choose or store
    const ClipShape chosen = ClipShapeFromValue(currentSelection_);
    usage::RecordEvent(kShapeEvents[currentSelection_]);
    SelectShape(chosen);
    StoreClipShape(chosen);
}

// The flag is kept apart from the button because SetUpControls picks the image set from it. An
// unchanged set is not applied again, which spares a repaint.
void CToolWnd::SetEdgeToggled(bool on) {
    edgeToggled_ = on;
    if (edgeButton_.CurrentSet() != (on ? 1 : 0))
        edgeButton_.SetCurrentSet(on ? 1 : 0);  // repaints
}

void CToolWnd::SetDescription(UINT textId) {
    SetDlgItemTextW(hwnd(), IDC_TOOL_DESCRIPTION, res::LoadStr(textId).c_str());
}

// Sent rather than posted: the target has switched shape, and abandoned any drag in progress, by
// the time this returns.
void CToolWnd::SendShape(ClipShape shape) {
    if (target_)
        SendMessageW(target_, WM_CLIP_SETSHAPE, 0, ClipShapeValue(shape));
}

// Posted rather than sent, because the clip window destroys this window while handling WM_CLOSE;
// the current handler can finish first.
void CToolWnd::PostCloseToTarget() {
    if (target_)
        PostMessageW(target_, WM_CLOSE, 0, 0);
}

bool CToolWnd::PreTranslateMessage(MSG& msg) {
    if (!IsOwnKeyDown(msg))
        return false;
    if (msg.wParam == VK_ESCAPE) {
        PostCloseToTarget();  // the clip window cancels the clip and destroys this window
        return true;
    }
    return IsDialogNavigationKey(msg.wParam);
}

std::optional<LRESULT> CToolWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
        OnPaint();
        return std::nullopt;
    case WM_CTLCOLORSTATIC:
        return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SETCURSOR:
        // Child controls pass this message to their parent with their own handle in wParam, so the
        // arrow is set only over the window's bare area.
        if (reinterpret_cast<HWND>(wParam) == hwnd()) {
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            return TRUE;
        }
        return std::nullopt;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_TOOL_EDGE && HIWORD(wParam) == BN_CLICKED)
            OnEdgeChosen();
        else if (LOWORD(wParam) == IDC_TOOL_SHAPES && HIWORD(wParam) == CBN_SELCHANGE)
            OnListChoice();
        else if (LOWORD(wParam) == IDCANCEL && lParam == 0)
            PostCloseToTarget();  // the dialog manager's Escape, as the key itself
        else
            return std::nullopt;
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off: 0x12 still
        // matches 0x10. The command id must therefore be a multiple of 16.
        if ((wParam & 0xFFF0) == kSysCommandAbout) {
            openAbout_(hwnd());
            return 0;
        }
        return std::nullopt;
    case WM_COPYDATA:
        OnCopyData();
        return std::nullopt;
    // The clip window handles display changes itself and ends the clip when the orientation flips.
    case WM_DISPLAYCHANGE:
        return 0;
    case WM_CLOSE: {
        const std::optional<LRESULT> result = CDialogBase::HandleMessage(msg, wParam, lParam);
        // OnDestroy leaves target_ set, so the post still reaches the clip window if the base
        // handler has already destroyed this one.
        PostCloseToTarget();
        return result;
    }
    case WM_DESTROY:
        OnDestroy();
        return std::nullopt;
    default:
        return CDialogBase::HandleMessage(msg, wParam, lParam);
    }
}

void CToolWnd::OnPaint() {
    // Constructed even when there is no picture to copy, so that the pending paint is still
    // acknowledged.
    PaintDc paint(hwnd());
    if (HDC back = back_.Dc())
        BitBlt(paint.get(), clientX_, clientY_, clientWidth_, clientHeight_, back, 0, 0, SRCCOPY);
}

std::optional<LRESULT> CToolWnd::OnCtlColorStatic(HDC dc, HWND control) {
    if (GetDlgCtrlID(control) != IDC_TOOL_DESCRIPTION)
        return std::nullopt;
    const COLORREF panel = PanelColour();
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, panel);
    // The system paints with the returned brush after this call, so it is owned by the window and
    // reused, not made for each message.
    if (!labelBrush_)
        labelBrush_.reset(CreateSolidBrush(panel));
    return reinterpret_cast<LRESULT>(labelBrush_.get());
}

// A request that comes while the settings dialog is open is ignored. Otherwise the dialog runs
// modally here, and this window is brought forward again once it closes.
void CToolWnd::OnCopyData() {
    // Another program asks for the settings dialog; its payload says nothing more.
    if (settingflag::IsSettingDialogOpen())
        return;
    // The sender goes on at once (its payload is not needed), and the dialog is then made
    // outside a message sent from another thread: the framework binds a dialog only when its
    // WM_INITDIALOG is not such a message.
    ReplyMessage(0);
    openSettings_(hwnd());
    ForceForegroundRaiseFirst(hwnd());
}

// Leaves the object ready for another creation: OnInitDialog builds the buffer again, and the Edge
// button starts released until ApplyStoredShape decides.
void CToolWnd::OnDestroy() {
    winsearch::RemoveRoleProp(hwnd(), kPropToolWindow);
    ReleaseBackBuffer();
    edgeToggled_ = false;
}
