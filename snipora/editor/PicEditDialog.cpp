/*
 * Runs the editor window around a finished clip: toolbar, status line, zoom box and the canvas
 * child. OnInitDialog sizes the window, creates the canvas, hands it the composed clip and lays
 * out the controls; afterwards HandleMessage routes messages to the layout code or the actions.
 * Save, Copy and SendToNote compose the clip again and pass its bitmap and rectangle to the output
 * code. A button's image set doubles as state: Back and Undo act in set 0, and set 1 marks the
 * chosen brush. Orientation, remembered rectangles and size flags link OnSize and OnDisplayChange,
 * and SetWindowPos may re-enter OnSize before it returns.
 */
#include "snipora/editor/PicEditDialog.h"

#include "snipora/dialogs/AboutDlg.h"
#include "snipora/dialogs/CopyWarnningDlg.h"
#include "snipora/dialogs/SettingDlg.h"

#include <string>

#include "common/NoteAnytime.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "common/SessionHelpers.h"
#include "common/StoreApps.h"
#include "common/UsageStats.h"
#include "framework/GdiScopes.h"
#include "framework/Resources.h"
#include "framework/WindowSearch.h"
#include "snipora/core/LaunchRequests.h"
#include "snipora/core/Messages.h"
#include "snipora/capture/ClipMgr.h"
#include "snipora/logic/EditGeometry.h"
#include "snipora/logic/ZoomSteps.h"
#include "snipora/res/ImageIds.h"
#include "snipora/res/PicEditIds.h"

namespace {

constexpr UINT kStatusTimer = 1;
constexpr UINT kStatusTimerMs = 3000;
// Windows uses the low four bits of a WM_SYSCOMMAND id itself, so an added command must be a
// multiple of 16. HandleMessage masks with 0xFFF0, which leaves 16 (0x10) unchanged.
constexpr UINT kAboutCommand = 16;
constexpr UINT kAboutMenuString = 101;
constexpr COLORREF kToolbarColour = RGB(238, 238, 238);
constexpr COLORREF kToolbarColourHighContrast = RGB(231, 231, 231);
constexpr COLORREF kContentColour = RGB(252, 252, 252);

// The index into this table is also the index into buttons_ and kLayouts, so a button added or
// moved here has to be added or moved in all of them, together with its ButtonIndex value.
constexpr int kButtonIds[] = {IDC_EDIT_BACK,        IDC_EDIT_SAVE, IDC_EDIT_COPY,     IDC_EDIT_SEND,
                              IDC_EDIT_ADD_AREA,    IDC_EDIT_REMOVE_AREA, IDC_EDIT_UNDO, IDC_EDIT_ZOOM_IN,
                              IDC_EDIT_ZOOM_OUT,    IDC_EDIT_SETTINGS};

// Layout string ids per button: wide, narrow.
struct ButtonLayout {
    // A caption of 0 means the button shows only its image; Arrange then leaves its text, text
    // rectangle and text colours alone.
    UINT wide, narrow, caption;
    RECT textRect;  // in 1/96 inch, relative to the button (wide form)
};
constexpr ButtonLayout kLayouts[] = {
    {IDS_LAYOUT_EDIT_BACK, IDS_LAYOUT_EDIT_BACK_NARROW, IDS_EDIT_CAPTION_BACK, {34, 11, 200, 29}},
    {IDS_LAYOUT_EDIT_SAVE, IDS_LAYOUT_EDIT_SAVE_NARROW, IDS_EDIT_CAPTION_SAVE, {30, 11, 200, 29}},
    {IDS_LAYOUT_EDIT_COPY, IDS_LAYOUT_EDIT_COPY_NARROW, IDS_EDIT_CAPTION_COPY, {29, 11, 200, 29}},
    {IDS_LAYOUT_EDIT_SEND, IDS_LAYOUT_EDIT_SEND_NARROW, IDS_EDIT_CAPTION_SEND, {29, 11, 300, 29}},
    {IDS_LAYOUT_EDIT_ADD_AREA, IDS_LAYOUT_EDIT_ADD_AREA_NARROW, 0, {}},
    {IDS_LAYOUT_EDIT_REMOVE_AREA, IDS_LAYOUT_EDIT_REMOVE_AREA_NARROW, 0, {}},
    {IDS_LAYOUT_EDIT_UNDO, IDS_LAYOUT_EDIT_UNDO_NARROW, 0, {}},
    {IDS_LAYOUT_EDIT_ZOOM_IN, IDS_LAYOUT_EDIT_ZOOM_IN_NARROW, 0, {}},
    {IDS_LAYOUT_EDIT_ZOOM_OUT, IDS_LAYOUT_EDIT_ZOOM_OUT_NARROW, 0, {}},
    {IDS_LAYOUT_EDIT_SETTINGS, IDS_LAYOUT_EDIT_SETTINGS_NARROW, 0, {}},
};

// Asks the system on every call, so a theme switched while the editor is open shows up at the next
// paint or layout. A failed query counts as no high contrast.
bool HighContrast() {
    HIGHCONTRASTW hc{};
    hc.cbSize = sizeof(hc);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
}

RECT ToRect(const ClipRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

ClipRect ToClip(const RECT& r) {
    return ClipRect{r.left, r.top, r.right, r.bottom};
}

// Fills at most two placeholders; a third "%s" stays in the text as it is, and a second one
// without an argument becomes empty. Inserted text is not searched again: "%s: %s" with "a%s" and
// "b" gives "a%s: b", so a file name containing "%s" cannot shift the arguments.
std::wstring Format(const std::wstring& pattern, const std::wstring& a, const std::wstring& b = {}) {
    // The texts carry "%s" placeholders in order.
    std::wstring out;
    const std::wstring* args[] = {&a, &b};
    int next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == L'%' && i + 1 < pattern.size() && pattern[i + 1] == L's' && next < 2) {
            out += *args[next++];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace

// The resolution is read before the window exists, because every layout box and text rectangle is
// scaled with it.
CPicEditDialog::CPicEditDialog() : CDialogBase(IDD_PIC_EDIT) {
    const ScreenDpi dpi = ScreenDpi::Read();
    dpiX_ = dpi.x;
    dpiY_ = dpi.y;
}

CPicEditDialog::~CPicEditDialog() = default;

// The layout lives in string resources in unscaled units. The string is loaded, parsed and scaled
// on each call, so the result is in device pixels and must not be scaled again.
LayoutBox CPicEditDialog::Box(UINT id) const {
    return layout::Scale(layout::ParseStrict(res::LoadStr(id)), dpiX_, dpiY_);
}

bool CPicEditDialog::IsEdgeClip() const {
    return clipMgr_ && clipMgr_->ClipType() == ClipShape::Edge;
}

// Start-up ------------------------------------------------------------------------------------

BOOL CPicEditDialog::OnInitDialog() {
    icon_ = LoadIconW(res::Module(), MAKEINTRESOURCEW(IDI_SNIPORA));
    SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));

    const std::wstring about = res::LoadStr(kAboutMenuString);
    // GetSystemMenu with FALSE returns this window's own copy, which may be changed. Positions
    // count from zero: the separator goes in at 5 and the command right after it at 6. With no
    // menu text nothing is inserted.
    if (HMENU menu = GetSystemMenu(hwnd(), FALSE); menu && !about.empty()) {
        InsertMenuW(menu, 5, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        InsertMenuW(menu, 6, MF_BYPOSITION | MF_STRING, kAboutCommand, about.c_str());
    }

    for (int i = 0; i < kButtons; ++i)
        buttons_[i].AttachButton(hwnd(), kButtonIds[i]);
    SendDlgItemMessageW(hwnd(), IDC_EDIT_ZOOM_BOX, CB_LIMITTEXT, zoom::kTextLimit, 0);

    // Has to come first: it sets the orientation and the frame sizes that the later layout steps
    // read. The size change it causes already reaches OnSize, which leaves the right-hand group
    // alone until laidOut_ is set.
    PlaceAtStart();
    BuildBackground();
    // The canvas exists before the hand-over gives it the clip.
    canvasCreated_ = canvas_.CreateChild(hwnd());
    canvas_.OnZoomShown([this](int percent) { ShowZoom(percent); });
    HandOverClip();
    for (const wchar_t* entry : {L"50%", L"100%", L"150%", L"200%", L"250%", L"300%", L"350%", L"400%", L"450%",
                                 L"500%", L"550%", L"600%", L"650%", L"700%", L"750%", L"800%"})
        SendDlgItemMessageW(hwnd(), IDC_EDIT_ZOOM_BOX, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    // Index 1 is the second entry added, 100 %, which matches the zoom a new canvas starts with.
    // Selecting by message sends no CBN_SELCHANGE, so OnZoomSelected does not run.
    SendDlgItemMessageW(hwnd(), IDC_EDIT_ZOOM_BOX, CB_SETCURSEL, 1, 0);
    AssignButtonImages();
    Arrange(WideToolbar());
    // The right-hand group follows the width from now on (see OnSize); the layout has just put
    // it where a client area of the layout's width wants it.
    laidOut_ = true;
    RECT client{};
    GetClientRect(hwnd(), &client);
    if (client.right != Box(isLandscape_ ? IDS_LAYOUT_EDIT_CLIENT : IDS_LAYOUT_EDIT_CLIENT_NARROW).w)
        AnchorRightGroup(client.right);

    // An Edge clip starts with the add brush, which matches the canvas's initial tool 0. Undo
    // starts in set 1, its disabled look, because there is no stroke to take back yet.
    if (IsEdgeClip()) {
        SetButtonSet(kAddArea, 1);
        SetStatus(IDS_EDIT_STATUS_ADD);
        SetButtonSet(kUndo, 1);
    }

    // The canvas gets its size before it is centred on the clip, since the centring depends on how
    // much of the clip the view can show.
    if (canvasCreated_) {
        PlaceCanvas();
        canvas_.RecenterOnClip();
    }
    CenterOnDesktop();
    // Moving a window from code sends no WM_MOVING, and a move without a size change sends no
    // WM_SIZE, so the centred position has to be stored explicitly.
    RememberWindowRect();

    SetWindowTextW(hwnd(), res::LoadStr(IDS_EDIT_TITLE).c_str());
    monitorRegister_ = std::make_unique<CSnipwerkDlgMonitorRegister>(hwnd());
    AnnounceRole(kPropEditWindow);
    // Windows by default drops messages that a process of lower integrity sends to a window of
    // higher integrity. A start request from such a process would then never reach OnClipLaunch.
    winsearch::AllowMessageFromLowerIntegrity(hwnd(), WM_CLIP_LAUNCH);

    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
    if (canvasCreated_)
        SetFocus(canvas_.hwnd());
    // FALSE tells the dialog manager that the focus is already set. With TRUE it would move the
    // focus from the canvas to the first control.
    return FALSE;
}

// Composes before asking for the result image, so the canvas gets the current bitmap. Without a
// clip manager or a canvas window nothing happens; without a strategy the rectangle is empty. The
// anchor is saved last, when the canvas knows the clip whose centre it records.
void CPicEditDialog::HandOverClip() {
    if (!clipMgr_ || !canvasCreated_)
        return;
    clipMgr_->ComposeClip();
    const RECT rect = clipMgr_->Strategy() ? clipMgr_->Strategy()->GetClipRect() : RECT{};
    canvas_.SetClipManager(clipMgr_);
    if (clipMgr_->ResultImage()) {
        canvas_.HandOver(rect, clipMgr_->ResultImage(), clipMgr_->ClipType());
        canvas_.SaveZoomAnchor(false);
    }
}

// Layout and geometry -------------------------------------------------------------------------

ClipRect CPicEditDialog::WorkArea() const {
    // The taskbar may stand at any edge: the work area accounts for it wherever it is. Right
    // after a display change the shell may not have updated the work area yet, so it is kept
    // within the new screen.
    const ClipRect screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        return screen;
    // Cuts the work area to the primary screen. If the shell still reports 0,0 to 1920,1040 after
    // the screen has turned to 1080 x 1920, the result is 0,0 to 1080,1040.
    const ClipRect r{std::max<int>(work.left, 0), std::max<int>(work.top, 0), std::min<int>(work.right, screen.right),
                     std::min<int>(work.bottom, screen.bottom)};
    // An empty intersection would give the window no room at all, so the whole screen is used
    // instead.
    return r.Width() > 0 && r.Height() > 0 ? r : screen;
}

// Works out the start rectangle for both orientations, so that a later rotation has a default to
// fall back on, and places the window with the one that fits now. The start size of the screen is
// kept for OnDisplayChange, which compares against it.
void CPicEditDialog::PlaceAtStart() {
    initialScreenW_ = GetSystemMetrics(SM_CXSCREEN);
    initialScreenH_ = GetSystemMetrics(SM_CYSCREEN);
    // A square screen counts as portrait, because the width must be strictly greater. Both flags
    // start equal; a difference between them later means the orientation has changed and has not
    // been dealt with yet.
    isLandscape_ = prevLandscape_ = initialScreenW_ > initialScreenH_;
    RECT window{}, client{};
    GetWindowRect(hwnd(), &window);
    GetClientRect(hwnd(), &client);
    // A client rectangle starts at 0,0, so its right and bottom are its width and height. The
    // differences are the borders and the caption, which turn a client size from the layout into a
    // window size.
    frameWidth_ = (window.right - window.left) - client.right;
    frameHeight_ = (window.bottom - window.top) - client.bottom;
    const ClipRect work = WorkArea();
    defaultLandscapeRect_ =
        ToRect(editgeom::DefaultWindowRect(Box(IDS_LAYOUT_EDIT_CLIENT), frameWidth_, frameHeight_, work));
    defaultPortraitRect_ =
        ToRect(editgeom::DefaultWindowRect(Box(IDS_LAYOUT_EDIT_CLIENT_NARROW), frameWidth_, frameHeight_, work));
    landscapeRect_ = defaultLandscapeRect_;
    portraitRect_ = defaultPortraitRect_;
    RECT r = portraitRect_;
    if (isLandscape_) {
        // A wide window that does not fit a landscape screen gives way to the narrow form: with a
        // default width of 1100 on a screen 1024 wide the flag is set and the portrait rectangle
        // is used.
        narrowInLandscape_ = defaultLandscapeRect_.right - defaultLandscapeRect_.left > initialScreenW_;
        r = narrowInLandscape_ ? portraitRect_ : landscapeRect_;
    }
    SetWindowPos(hwnd(), HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
}

// Used once at opening, and it also makes the canvas visible. Later size changes go through
// OnSize, which takes the canvas size from the client area instead.
void CPicEditDialog::PlaceCanvas() {
    const LayoutBox box = Box(WideToolbar() ? IDS_LAYOUT_EDIT_CANVAS : IDS_LAYOUT_EDIT_CANVAS_NARROW);
    const ClipRect r = editgeom::CanvasRect(box, frameHeight_, WorkArea());
    // A low screen can leave less than nothing below the toolbar; the height then stops at 0.
    SetWindowPos(canvas_.hwnd(), nullptr, r.left, r.top, r.Width(), std::max(r.Height(), 0),
                 SWP_NOZORDER | SWP_SHOWWINDOW);
}

// Puts every control at its place in the chosen layout and sets colours, captions and visibility.
// The right-hand group lands where a client area of the layout's own width wants it, so with any
// other width AnchorRightGroup has to run afterwards, as OnInitDialog and OnDisplayChange do.
void CPicEditDialog::Arrange(bool wide) {
    const bool highContrast = HighContrast();
    const COLORREF background = highContrast ? kToolbarColourHighContrast : kToolbarColour;
    const COLORREF caption = highContrast ? RGB(0, 0, 0) : GetSysColor(COLOR_WINDOWTEXT);
    const bool edge = IsEdgeClip();

    CRegistryMgr registry;
    // The key is created before the value below is written under it. That value is written only
    // when the note app is absent.
    if (!registry.KeyExists(regnames::kRoot))
        registry.CreateKey(regnames::kStartup);
    const bool noteApp = IsNoteAppInstalled();
    if (!noteApp)
        registry.SetString(regnames::kStartup, regnames::kIsNoteAnytimeExist, L"N");

    for (int i = 0; i < kButtons; ++i) {
        CNormalButton& button = buttons_[i];
        // A button that could not be attached to its control is skipped; the others are still laid
        // out.
        if (!button.hwnd())
            continue;
        const LayoutBox box = Box(wide ? kLayouts[i].wide : kLayouts[i].narrow);
        MoveWindow(button.hwnd(), box.x, box.y, box.w, box.h, TRUE);
        button.SetUseSystemFace(false);
        // The Edge brushes sit in the second row, on the light content area.
        const bool secondRow = i == kAddArea || i == kRemoveArea || i == kUndo;
        button.SetBackgroundColour(secondRow ? (highContrast ? GetSysColor(COLOR_BTNFACE) : kContentColour) : background);
        if (kLayouts[i].caption) {
            // The narrow form has no room for words: the caption becomes empty and the text
            // rectangle is reset, so switching from wide to narrow removes the text again.
            const std::wstring text = wide ? res::LoadStr(kLayouts[i].caption) : std::wstring();
            SetWindowTextW(button.hwnd(), text.c_str());
            const RECT& t = kLayouts[i].textRect;
            // MulDiv scales from 96 dpi and rounds to the nearest pixel: at 144 dpi a left edge of
            // 34 becomes 51 and a top of 11 becomes 17.
            button.SetTextRect(wide ? RECT{MulDiv(t.left, dpiX_, 96), MulDiv(t.top, dpiY_, 96),
                                           MulDiv(t.right, dpiX_, 96), MulDiv(t.bottom, dpiY_, 96)}
                                    : RECT{});
            button.SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            button.SetTextColours(caption, caption, caption, caption, caption);
        }
        // Send is shown only when the note app is installed, and the two brushes and Undo only for
        // an Edge clip. The rest stay visible.
        bool visible = true;
        if (i == kSend)
            visible = noteApp;
        if (i == kAddArea || i == kRemoveArea || i == kUndo)
            visible = edge;
        ShowWindow(button.hwnd(), visible ? SW_SHOW : SW_HIDE);
    }
    const LayoutBox back = Box(wide ? IDS_LAYOUT_EDIT_BACK : IDS_LAYOUT_EDIT_BACK_NARROW);
    // The separator is a vertical line stored as x, y, x, y for OnPaint. In the wide form at 96
    // dpi, a Back button at x 10 with width 80 puts it at 10 + 80 + 8 = 98; it stops 5 units short
    // of the button's top and bottom.
    const float x = static_cast<float>(back.x + back.w + MulDiv(wide ? 8 : 1, dpiX_, 96));
    separator_[0] = separator_[2] = x;
    separator_[1] = static_cast<float>(back.y + MulDiv(5, dpiY_, 96));
    separator_[3] = static_cast<float>(back.y + back.h - MulDiv(5, dpiY_, 96));

    const LayoutBox zoomBox = Box(wide ? IDS_LAYOUT_EDIT_ZOOM_BOX : IDS_LAYOUT_EDIT_ZOOM_BOX_NARROW);
    MoveWindow(GetDlgItem(hwnd(), IDC_EDIT_ZOOM_BOX), zoomBox.x, zoomBox.y, zoomBox.w, zoomBox.h, TRUE);
    const LayoutBox status = Box(IDS_LAYOUT_EDIT_STATUS);
    MoveWindow(GetDlgItem(hwnd(), IDC_EDIT_STATUS), status.x, status.y, status.w, status.h, TRUE);
}

// Loads the pictures for the current resolution step and toolbar form, so it has to run again when
// the form changes. Set 0 is the normal look with its own picture per state.
void CPicEditDialog::AssignButtonImages() {
    const int step = ImageStep(dpiX_);
    const bool wide = WideToolbar();
    auto assign = [&](ButtonIndex i, int image) {
        const ButtonImageIds ids = ButtonImages(image, step);
        buttons_[i].SetImages(0, ids.normal, ids.pressed, ids.hover, ids.disabled, ids.focused);
    };
    // Set 1 uses one picture for all states, so the button looks the same when hovered or pressed.
    // Back and Undo show their disabled picture in it, the brushes their pressed one.
    auto assignSet1 = [&](ButtonIndex i, int id) {
        const ButtonImageIds ids = SameImage(id);
        buttons_[i].SetImages(1, ids.normal, ids.pressed, ids.hover, ids.disabled, ids.focused);
    };
    const int back = wide ? IDP_BACK_WIDE : IDP_BACK_NARROW;
    assign(kBack, back);
    assignSet1(kBack, ImageId(back, step, IDP_SLOT_DISABLED));
    assign(kSave, wide ? IDP_SAVE_WIDE : IDP_SAVE_NARROW);
    assign(kCopy, wide ? IDP_COPY_WIDE : IDP_COPY_NARROW);
    assign(kSend, wide ? IDP_SEND_WIDE : IDP_SEND_NARROW);
    assign(kZoomIn, IDP_ZOOM_IN);
    assign(kZoomOut, IDP_ZOOM_OUT);
    assign(kSettings, IDP_SETTINGS);
    assign(kAddArea, IDP_ADD_AREA);
    assignSet1(kAddArea, ImageId(IDP_ADD_AREA, step, IDP_SLOT_PRESSED));
    assign(kRemoveArea, IDP_REMOVE_AREA);
    assignSet1(kRemoveArea, ImageId(IDP_REMOVE_AREA, step, IDP_SLOT_PRESSED));
    assign(kUndo, IDP_UNDO);
    assignSet1(kUndo, ImageId(IDP_UNDO, step, IDP_SLOT_DISABLED));
    for (CNormalButton& button : buttons_)
        if (button.hwnd())
            InvalidateRect(button.hwnd(), nullptr, FALSE);
}

// Keeps the zoom controls and the settings button at a fixed distance from the right edge. With a
// layout 900 wide and a client area of 1000, each moves 100 to the right; a narrower client area
// gives a negative offset. Positions are computed from the layout, not from where the controls
// stand, so repeated calls do not add up.
void CPicEditDialog::AnchorRightGroup(int width) {
    const int offset = width - Box(isLandscape_ ? IDS_LAYOUT_EDIT_CLIENT : IDS_LAYOUT_EDIT_CLIENT_NARROW).w;
    const std::pair<int, UINT> group[] = {
        {IDC_EDIT_ZOOM_IN, isLandscape_ ? IDS_LAYOUT_EDIT_ZOOM_IN : IDS_LAYOUT_EDIT_ZOOM_IN_NARROW},
        {IDC_EDIT_ZOOM_OUT, isLandscape_ ? IDS_LAYOUT_EDIT_ZOOM_OUT : IDS_LAYOUT_EDIT_ZOOM_OUT_NARROW},
        {IDC_EDIT_SETTINGS, isLandscape_ ? IDS_LAYOUT_EDIT_SETTINGS : IDS_LAYOUT_EDIT_SETTINGS_NARROW},
        {IDC_EDIT_ZOOM_BOX, isLandscape_ ? IDS_LAYOUT_EDIT_ZOOM_BOX : IDS_LAYOUT_EDIT_ZOOM_BOX_NARROW}};
    for (auto [id, layoutId] : group) {
        HWND control = GetDlgItem(hwnd(), id);
        if (!control)
            continue;
        const LayoutBox box = Box(layoutId);
        // Moved without an immediate repaint. OnSize and OnDisplayChange invalidate the whole
        // dialog afterwards, which also clears the places the controls have left.
        MoveWindow(control, box.x + offset, box.y, box.w, box.h, FALSE);
        InvalidateRect(control, nullptr, TRUE);
    }
}

// Gathers the screen and the remembered and default rectangles, leaves the decision to
// editgeom::FitToScreen and applies its answer.
void CPicEditDialog::FitToScreen() {
    editgeom::FitInput in;
    in.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    in.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    in.workArea = WorkArea();
    in.landscapeRect = ToClip(landscapeRect_);
    in.portraitRect = ToClip(portraitRect_);
    in.defaultLandscapeRect = ToClip(defaultLandscapeRect_);
    in.defaultPortraitRect = ToClip(defaultPortraitRect_);
    in.narrowInLandscape = narrowInLandscape_;
    const editgeom::FitResult out = editgeom::FitToScreen(in);
    // A request to centre is only added here, never withdrawn: it stays until the next display
    // change clears it.
    centerNeeded_ = centerNeeded_ || out.centerNeeded;
    // Stored before the window is resized, because SetWindowPos can send WM_GETMINMAXINFO at once
    // and OnGetMinMaxInfo takes the minimum width from this flag.
    narrowInLandscape_ = out.narrowInLandscape;
    SetWindowPos(hwnd(), HWND_TOP, out.rect.left, out.rect.top, out.rect.Width(), out.rect.Height(), SWP_NOZORDER);
}

// Centres the window in the work area without changing its size, its place in the window order or
// the activation.
void CPicEditDialog::CenterOnDesktop() {
    RECT window{}, work{};
    GetWindowRect(hwnd(), &window);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int w = window.right - window.left, h = window.bottom - window.top;
    // A window larger than the work area is aligned to its left or top edge instead of being
    // pushed beyond it. With 1040 rows and a window 1100 high, (1040 - 1100) / 2 = -30 becomes 0,
    // so the caption stays within reach.
    const int x = work.left + std::max<int>(0, ((work.right - work.left) - w) / 2);
    const int y = work.top + std::max<int>(0, ((work.bottom - work.top) - h) / 2);
    SetWindowPos(hwnd(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPicEditDialog::RememberWindowRect() {
    RECT r{};
    GetWindowRect(hwnd(), &r);
    RememberWindowRect(r);
}

// One rectangle is kept per orientation, so turning the screen does not overwrite the place the
// user chose for the other one.
void CPicEditDialog::RememberWindowRect(const RECT& rect) {
    (isLandscape_ ? landscapeRect_ : portraitRect_) = rect;
}

// Drops the cached brushes; OnCtlColor makes them again with the system colours of that moment.
// OnSize and OnDisplayChange call it, so a control never keeps an outdated colour past the next
// size or display change.
void CPicEditDialog::BuildBackground() {
    zoomBoxBrush_.reset();
    statusBrush_.reset();
}

void CPicEditDialog::PaintBackground(HDC dc) {
    // Two flat areas that do not overlap, filled straight into the paint DC: nothing is drawn
    // twice, so nothing flickers, and no window-sized bitmap has to be allocated and touched at
    // every open (fresh memory is what the first paint would wait for).
    RECT window{};
    GetWindowRect(hwnd(), &window);
    const int w = std::max<int>(window.right - window.left, 1), h = std::max<int>(window.bottom - window.top, 1);
    const bool highContrast = HighContrast();
    const LayoutBox content = Box(IDS_LAYOUT_EDIT_CONTENT);
    // The content area reaches to the window's right and bottom edge. At 96 dpi, with content
    // starting at 10,100 in a window of 800 x 600, the toolbar colour fills 0,0 to 800,100 and the
    // strip 0,100 to 10,600, and the content colour fills the rest.
    const RECT lower{content.x, MulDiv(layout::ParseStrict(res::LoadStr(IDS_LAYOUT_EDIT_CONTENT)).y, dpiX_, 96), w, h};
    UniqueBrush toolbar(CreateSolidBrush(highContrast ? GetSysColor(COLOR_WINDOW) : kToolbarColour));
    // The limits keep both toolbar rectangles inside the window even when the content origin lies
    // outside it; an empty rectangle simply paints nothing.
    const RECT above{0, 0, w, std::min<LONG>(std::max<LONG>(lower.top, 0), h)};
    const RECT left{0, above.bottom, std::min<LONG>(std::max<LONG>(lower.left, 0), w), h};
    FillRect(dc, &above, toolbar.get());
    FillRect(dc, &left, toolbar.get());
    UniqueBrush light(CreateSolidBrush(highContrast ? GetSysColor(COLOR_BTNFACE) : kContentColour));
    FillRect(dc, &lower, light.get());
}

void CPicEditDialog::OnPaint() {
    PaintDc paint(hwnd());
    PaintBackground(paint.get());
    UniqueHandle<GdiObjectTraits> pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_ACTIVECAPTION)));
    // Declared after the pen and therefore gone before it, so the pen is no longer selected when
    // it is deleted.
    SelectedObject selected(paint.get(), pen.get());
    MoveToEx(paint.get(), static_cast<int>(separator_[0]), static_cast<int>(separator_[1]), nullptr);
    LineTo(paint.get(), static_cast<int>(separator_[2]), static_cast<int>(separator_[3]));
    const int lineY = Box(IDS_LAYOUT_EDIT_CANVAS).y - 2;
    RECT client{};
    GetClientRect(hwnd(), &client);
    MoveToEx(paint.get(), 0, lineY, nullptr);
    LineTo(paint.get(), client.right, lineY);
}

std::optional<LRESULT> CPicEditDialog::OnCtlColor(HDC dc, HWND control) {
    const int id = GetDlgCtrlID(control);
    const int parentId = GetDlgCtrlID(GetParent(control));
    // The edit field inside the zoom box is a window of its own with another id, so the parent's
    // id is checked too.
    if (id == IDC_EDIT_ZOOM_BOX || parentId == IDC_EDIT_ZOOM_BOX) {
        // The control paints with the returned brush after this method has ended, so the brush has
        // to live in a member. It is made on first use and reused until BuildBackground or
        // WM_DESTROY releases it.
        if (!zoomBoxBrush_)
            zoomBoxBrush_.reset(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(zoomBoxBrush_.get());
    }
    if (id == IDC_EDIT_STATUS) {
        const COLORREF back = HighContrast() ? GetSysColor(COLOR_BTNFACE) : kContentColour;
        if (!statusBrush_)
            statusBrush_.reset(CreateSolidBrush(back));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, back);
        return reinterpret_cast<LRESULT>(statusBrush_.get());
    }
    // No value means the default colours for all other controls.
    return std::nullopt;
}

// Lays out the canvas and the right-hand group, then works out which change of state this is. Only
// a normal window on an unchanged orientation has its rectangle remembered; a minimized or
// maximized one must not replace the place to return to.
void CPicEditDialog::OnSize(UINT type, int cx, int cy) {
    // prevLandscape_ is left alone here. The difference between the two flags is what the checks
    // below use to notice that the screen has turned.
    isLandscape_ = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
    // While the dialog opens, the toolbar is laid out once after the window has its size:
    // moving the zoom box here first would resize it (and its list and edit field) twice.
    if (laidOut_)
        AnchorRightGroup(cx);
    BuildBackground();
    if (canvasCreated_) {
        const LayoutBox box = Box(isLandscape_ ? IDS_LAYOUT_EDIT_CANVAS : IDS_LAYOUT_EDIT_CANVAS_NARROW);
        // The canvas takes all the room below the toolbar: with a client height of 700 and a
        // canvas top of 90 it is 610 high. A minimized window has a client height of 0, and the
        // height then stops at 0.
        MoveWindow(canvas_.hwnd(), box.x, box.y, cx, std::max(cy - box.y, 0), TRUE);
    }
    auto restoreRemembered = [&] {
        // The screen may have changed while the window was maximized.
        const ClipRect r = editgeom::KeepInside(ToClip(isLandscape_ ? landscapeRect_ : portraitRect_), WorkArea());
        SetWindowPos(hwnd(), HWND_TOP, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER);
        if (canvasCreated_)
            canvas_.RecenterOnClip();
    };
    if (type == SIZE_MINIMIZED) {
        minimized_ = true;
        if (maximized_)
            restoreRemembered();
    } else {
        // The window comes back from the taskbar to a screen that has turned meanwhile, so its old
        // size may no longer fit.
        if (lastSizeType_ == SIZE_MINIMIZED && isLandscape_ != prevLandscape_) {
            FitToScreen();
            if (centerNeeded_)
                CenterOnDesktop();
        }
        if (canvasCreated_)
            canvas_.RecenterOnClip();
        minimized_ = false;
        if (type == SIZE_MAXIMIZED) {
            if (canvasCreated_)
                canvas_.RecenterOnClip();
            maximized_ = true;
            lastSizeType_ = SIZE_MAXIMIZED;
            InvalidateRect(hwnd(), nullptr, TRUE);
            // Leaves before RememberWindowRect, so the maximized rectangle is never stored as the
            // one to restore.
            return;
        }
        if (maximized_) {
            // Cleared before the window is moved: SetWindowPos sends WM_SIZE, which re-enters this
            // method, and with the flag still set it would restore again and again.
            maximized_ = false;
            restoreRemembered();
        }
    }
    maximized_ = false;
    // With the orientation just changed, the window still has the rectangle made for the old one,
    // and storing it would spoil the entry for the new one.
    if (isLandscape_ == prevLandscape_ && !minimized_)
        RememberWindowRect();
    lastSizeType_ = static_cast<int>(type);
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void CPicEditDialog::OnGetMinMaxInfo(MINMAXINFO* info) {
    isLandscape_ = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
    const bool narrow = !isLandscape_ || narrowInLandscape_;
    // The user cannot make the window narrower than its toolbar: a layout 900 wide with a frame of
    // 16 gives 916. The minimum height stays as the system filled it in.
    info->ptMinTrackSize.x = Box(narrow ? IDS_LAYOUT_EDIT_CLIENT_NARROW : IDS_LAYOUT_EDIT_CLIENT).w + frameWidth_;
}

// Fits the window to the new screen, then rebuilds everything that depends on orientation. The
// order matters: size first, then images and layout, then the right-hand group.
void CPicEditDialog::OnDisplayChange() {
    centerNeeded_ = false;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    isLandscape_ = w > h;
    if (!maximized_) {
        // prevLandscape_ still has the old value here, so the OnSize this causes does not remember
        // a rectangle in the middle of the change.
        FitToScreen();
    } else {
        // Maximizing again makes the window take the new screen's size. FitToScreen is not called
        // in this case, so the narrow flag is worked out here.
        ShowWindow(hwnd(), SW_MAXIMIZE);
        if (isLandscape_)
            narrowInLandscape_ = defaultLandscapeRect_.right - defaultLandscapeRect_.left > w;
    }
    if (isLandscape_ != prevLandscape_) {
        ++orientationChanges_;
        prevLandscape_ = isLandscape_;
        // Only the first turn of the screen forces centring. Later ones centre only when
        // FitToScreen asks for it, which keeps a position the user has chosen since.
        if (orientationChanges_ == 1)
            centerNeeded_ = true;
    }
    if (centerNeeded_ && !maximized_ && !minimized_) {
        CenterOnDesktop();
        RememberWindowRect();
    }
    if (canvasCreated_)
        canvas_.RecenterOnClip();
    BuildBackground();
    AssignButtonImages();
    Arrange(WideToolbar());
    RECT window{};
    GetWindowRect(hwnd(), &window);
    // Arrange has just put the group at its layout position, so it is moved again. Window width
    // less the frame is the client width.
    AnchorRightGroup(window.right - window.left - frameWidth_);
    // Back works only on the screen the editor was opened on. From 1920 x 1080 to 1080 x 1920 is
    // one change and switches Back off; turning back makes two, with the original size, and
    // switches it on again.
    const bool sameScreen = orientationChanges_ % 2 == 0 && w == initialScreenW_ && h == initialScreenH_;
    SetButtonSet(kBack, sameScreen ? 0 : 1);
    InvalidateRect(hwnd(), nullptr, TRUE);
    if (canvasCreated_)
        InvalidateRect(canvas_.hwnd(), nullptr, TRUE);
}

// Actions -------------------------------------------------------------------------------------

void CPicEditDialog::SetStatus(UINT stringId) {
    // An id of 0 clears the line.
    SetDlgItemTextW(hwnd(), IDC_EDIT_STATUS, stringId ? res::LoadStr(stringId).c_str() : L"");
}

void CPicEditDialog::SetButtonSet(ButtonIndex i, int set) {
    if (buttons_[i].CurrentSet() != set)
        buttons_[i].SetCurrentSet(set);  // repaints
}

// Writing the text starts no new zoom, because OnCommand reacts only to a list choice and to the
// loss of focus.
void CPicEditDialog::ShowZoom(int percent) {
    const std::wstring text = std::to_wstring(percent) + L"%";
    SetDlgItemTextW(hwnd(), IDC_EDIT_ZOOM_BOX, text.c_str());
}

// The anchor is recorded before the zoom changes, since SetZoom computes the new scroll position
// from it. The other zoom paths keep the same order.
void CPicEditDialog::ZoomIn() {
    // At 800 % there is no step above: nothing changes.
    canvas_.SaveZoomAnchor(false);
    if (const auto next = zoom::StepIn(canvas_.Zoom()))
        canvas_.SetZoom(*next, CEditChildWnd::kFromButtons);
}

void CPicEditDialog::ZoomOut() {
    canvas_.SaveZoomAnchor(false);
    if (const auto next = zoom::StepOut(canvas_.Zoom()))
        canvas_.SetZoom(*next, CEditChildWnd::kFromButtons);
}

// While CBN_SELCHANGE is handled, the edit field still shows the previous text, so the chosen
// entry is read from the list by its index.
void CPicEditDialog::OnZoomSelected() {
    const int current = zoom::Percent(canvas_.Zoom());
    canvas_.SaveZoomAnchor(false);
    const LRESULT index = SendDlgItemMessageW(hwnd(), IDC_EDIT_ZOOM_BOX, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return;
    wchar_t text[16] = {};
    // The buffer holds 15 characters and the terminator, and CB_GETLBTEXT does not take a buffer
    // size, so the length has to be checked first.
    if (SendDlgItemMessageW(hwnd(), IDC_EDIT_ZOOM_BOX, CB_GETLBTEXTLEN, index, 0) >= 16)
        return;
    SendDlgItemMessageW(hwnd(), IDC_EDIT_ZOOM_BOX, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    const int value = zoom::ParseTypedPercent(text, current);
    // 250 becomes a zoom of 2.5. Choosing the current value again leaves the canvas alone.
    if (value != current)
        canvas_.SetZoom(value * 0.01f, CEditChildWnd::kFromZoomBox);
}

// Applies what was typed and rewrites it in the standard form. Moving the focus to the canvas
// after a commit makes the box send CBN_KILLFOCUS, which leads here again; that is harmless, as
// the zoom changes only when the value differs.
void CPicEditDialog::CommitZoomText() {
    if (!canvasCreated_)
        return;
    const int current = zoom::Percent(canvas_.Zoom());
    canvas_.SaveZoomAnchor(false);
    wchar_t text[16] = {};
    GetDlgItemTextW(hwnd(), IDC_EDIT_ZOOM_BOX, text, 16);
    const int value = zoom::ParseTypedPercent(text, current);
    const std::wstring shown = std::to_wstring(value) + L"%";
    // Written here because the canvas does not report a zoom that came from the zoom box.
    SetDlgItemTextW(hwnd(), IDC_EDIT_ZOOM_BOX, shown.c_str());
    // Start and end are equal, so nothing is selected and the caret stands after the last
    // character: 4 and 4 for "250%".
    const LPARAM caret = MAKELPARAM(shown.size(), shown.size());
    SendDlgItemMessageW(hwnd(), IDC_EDIT_ZOOM_BOX, CB_SETEDITSEL, 0, caret);
    if (value != current)
        canvas_.SetZoom(value * 0.01f, CEditChildWnd::kFromZoomBox);
}

void CPicEditDialog::Save() {
    // The file dialog and the message boxes run their own message loops, so another Save can
    // arrive while one is open; saving_ turns it away.
    if (!clipMgr_ || !clipMgr_->Strategy() || saving_)
        return;
    clipMgr_->ComposeClip();
    output_.SetSource(clipMgr_->ResultImage(), clipMgr_->Strategy()->GetClipRect());
    saving_ = true;
    const COutputMgr::SaveReport report = output_.SaveAs(hwnd(), [this](const std::wstring& path) {
        const std::wstring text = Format(res::LoadStr(IDS_EDIT_SAVE_RENAMED), path);
        return MessageBoxW(hwnd(), text.c_str(), res::LoadStr(IDS_EDIT_SAVE_FAILED_CAPTION).c_str(),
                           MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    });
    // Cancelling or failing clears the flag as well, so closing afterwards asks again even if an
    // earlier save went through.
    savedOk_ = report.outcome == COutputMgr::SaveOutcome::Saved;
    if (report.outcome == COutputMgr::SaveOutcome::Failed) {
        // Still saving while the failure is shown: a start request meanwhile only brings the
        // editor forward and must not throw the unsaved clip away.
        const std::wstring text = Format(res::LoadStr(IDS_EDIT_SAVE_FAILED), report.path, report.error);
        MessageBoxW(hwnd(), text.c_str(), res::LoadStr(IDS_EDIT_SAVE_FAILED_CAPTION).c_str(), MB_OK | MB_ICONERROR);
    }
    saving_ = false;
    if (savedOk_)
        clipMgr_->Strategy()->SaveRect();
}

// Runs from start to end whatever fails: without a clip the status line reports a failed copy.
void CPicEditDialog::Copy() {
    if (CCopyWarnningDlg::ShouldShow())
        ShowCopyNotice();
    bool copied = false;
    if (clipMgr_ && clipMgr_->Strategy()) {
        clipMgr_->ComposeClip();
        output_.SetSource(clipMgr_->ResultImage(), clipMgr_->Strategy()->GetClipRect());
        copied = output_.CopyToClipboard();
    }
    // The status line tells what happened, after it happened.
    SetStatus(copied ? IDS_EDIT_STATUS_COPIED : IDS_EDIT_STATUS_COPY_FAILED);
    // Setting a timer whose id is already running restarts it, so after several copies in a row
    // the message stays for the full three seconds after the last.
    SetTimer(hwnd(), kStatusTimer, kStatusTimerMs, nullptr);
}

// The installation is checked again at the click, because the app may have been removed since
// Arrange decided to show the button.
void CPicEditDialog::SendToNote() {
    if (!IsNoteAppInstalled() || !clipMgr_ || !clipMgr_->Strategy())
        return;
    clipMgr_->ComposeClip();
    const std::wstring png = COutputMgr::SaveTempPng(clipMgr_->ResultImage(), clipMgr_->Strategy()->GetClipRect());
    // A clip that could not be written must not leave an earlier clip to be sent in its place.
    if (png.empty())
        DeleteFileW(COutputMgr::TempFilePath(L"Cut.png").c_str());
    SendPngToNoteAnytime(png);
}

// The two brushes exclude each other: one button goes to set 1 and the other back to 0. Clicking
// the active brush changes nothing, so one of them stays chosen.
void CPicEditDialog::SelectBrush(bool add) {
    const ButtonIndex chosen = add ? kAddArea : kRemoveArea;
    const ButtonIndex other = add ? kRemoveArea : kAddArea;
    if (buttons_[chosen].CurrentSet() == 1)
        return;
    SetButtonSet(other, 0);
    SetButtonSet(chosen, 1);
    SetStatus(add ? IDS_EDIT_STATUS_ADD : IDS_EDIT_STATUS_REMOVE);
    canvas_.SetTool(add ? 0 : 1);
    InvalidateRect(canvas_.hwnd(), nullptr, FALSE);
}

void CPicEditDialog::Undo() {
    if (!clipMgr_ || !clipMgr_->Strategy())
        return;
    CAbstractClipMgr* strategy = clipMgr_->Strategy();
    // Set 1 is the disabled look, but the button itself still sends clicks, so the set is checked
    // before anything is rolled back. The clip has to be composed before the canvas is told, or it
    // would show the old pixels.
    if (buttons_[kUndo].CurrentSet() == 0) {
        strategy->Rollback();
        clipMgr_->ComposeClip();
        canvas_.ImageChanged();
    }
    // Switched off once the last step is taken back. WM_EDIT_UNDOSTATE with a nonzero lParam
    // switches it on again.
    if (!strategy->CanRollback())
        SetButtonSet(kUndo, 1);
}

// Closes without a question when the last save succeeded and the clip has not changed since.
// Otherwise Yes saves and leaves the editor open, No closes it, and Cancel does nothing.
void CPicEditDialog::ClosePrompt() {
    CAbstractClipMgr* strategy = clipMgr_ ? clipMgr_->Strategy() : nullptr;
    if (savedOk_ && !(strategy && strategy->HasChanged())) {
        orientationChanges_ = 0;
        EndDialog(kResultClosed);
        return;
    }
    // Set while the message box runs its own loop, so that a start request arriving then brings
    // the editor forward instead of ending it.
    promptOpen_ = true;
    const int answer = MessageBoxW(hwnd(), res::LoadStr(IDS_EDIT_CLOSE_PROMPT).c_str(),
                                   res::LoadStr(IDS_EDIT_CLOSE_CAPTION).c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    promptOpen_ = false;
    if (answer == IDYES) {
        Save();
    } else if (answer == IDNO) {
        orientationChanges_ = 0;
        EndDialog(kResultClosed);
    }
}

// Unlike ClosePrompt this never asks; an unsaved clip simply keeps the editor open. Escape can
// lead to both methods, and the silence here avoids a second question after a Cancel.
void CPicEditDialog::OnCancel() {
    CAbstractClipMgr* strategy = clipMgr_ ? clipMgr_->Strategy() : nullptr;
    if (savedOk_ && !(strategy && strategy->HasChanged())) {
        orientationChanges_ = 0;
        EndDialog(kResultClosed);
    }
}

// A start request ends the editor for a new clip unless a save or the close prompt is in progress.
// Each request that finds the window alive is counted, whichever branch it takes.
void CPicEditDialog::OnClipLaunch() {
    if (!IsWindow(hwnd()))
        return;
    if (!IsModalRunning())
        launchrequest::MarkPending();  // closing: the next clip window takes it
    else if (saving_ || promptOpen_)
        BringToFront();
    else
        EndDialog(kResultNewClip);
    ++launchCount_;
    if (monitorRegister_)
        monitorRegister_->CountLaunch();
}

void CPicEditDialog::BringToFront() {
    ForceForegroundRaiseFirst(hwnd());
    // With the file dialog or the prompt open the editor itself is disabled: that window is
    // raised again above it and keeps the keyboard.
    HWND popup = GetLastActivePopup(hwnd());
    // With no other window open, GetLastActivePopup returns the editor itself, which has just been
    // raised.
    if (popup && popup != hwnd() && IsWindowVisible(popup))
        ForceForegroundRaiseFirst(popup);
}

// Messages keep running while the settings are shown, so the editor may be gone when the call
// returns; hence the window check before the canvas is touched.
void CPicEditDialog::ShowSettingsDialog(HWND parent) {
    // A second settings dialog never opens while one is shown anywhere in the session. The pen
    // follows a changed ink colour at once.
    if (CSettingDlg::ShowIfClosed(parent) && IsWindow(hwnd()))
        canvas_.ReloadSettings();
}

void CPicEditDialog::ShowCopyNotice() {
    // Copy goes on whatever the notice returns.
    CCopyWarnningDlg notice;
    notice.DoModal(nullptr);
}

void CPicEditDialog::ShowAboutDialog() {
    CAboutDlg about;
    about.DoModal(hwnd());
}

bool CPicEditDialog::IsNoteAppInstalled() const {
    return IsPackageFamilyInstalled(storeapps::kNoteAnytimeFamily);
}

void CPicEditDialog::OnCommand(int id, int code) {
    if (id == IDC_EDIT_ZOOM_BOX) {
        if (code == CBN_SELCHANGE) {
            usage::RecordEvent(L"EditZoomBox");
            OnZoomSelected();
        } else if (code == CBN_KILLFOCUS) {
            CommitZoomText();
        }
        // Other notifications of the zoom box end here and do not reach the button code.
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_EDIT_BACK:
        usage::RecordEvent(L"EditBack");
        // In set 1 the click is counted but has no effect; OnDisplayChange chooses the set.
        if (buttons_[kBack].CurrentSet() == 0)
            EndDialog(kResultBack);
        break;
    case IDC_EDIT_SAVE:
        usage::RecordEvent(L"EditSave");
        Save();
        break;
    case IDC_EDIT_COPY:
        usage::RecordEvent(L"EditCopy");
        Copy();
        break;
    case IDC_EDIT_SEND:
        usage::RecordEvent(L"EditSend");
        SendToNote();
        break;
    case IDC_EDIT_ADD_AREA:
        usage::RecordEvent(L"EditAddArea");
        SelectBrush(true);
        break;
    case IDC_EDIT_REMOVE_AREA:
        usage::RecordEvent(L"EditRemoveArea");
        SelectBrush(false);
        break;
    case IDC_EDIT_UNDO:
        usage::RecordEvent(L"EditUndo");
        Undo();
        break;
    case IDC_EDIT_ZOOM_IN:
        usage::RecordEvent(L"EditZoomIn");
        ZoomIn();
        break;
    case IDC_EDIT_ZOOM_OUT:
        usage::RecordEvent(L"EditZoomOut");
        ZoomOut();
        break;
    case IDC_EDIT_SETTINGS:
        usage::RecordEvent(L"EditSettings");
        ShowSettingsDialog(nullptr);
        break;
    default:
        break;
    }
}

// Sees messages before the dialog manager does; true swallows one. It commits typed zoom text on a
// click elsewhere and settles what Enter and Escape mean.
bool CPicEditDialog::PreTranslateMessage(MSG& msg) {
    // Messages to the canvas meet its own filter first, as a child's would before its parent's.
    if (canvasCreated_ && msg.hwnd == canvas_.hwnd() && canvas_.PreTranslateMessage(msg))
        return true;
    HWND zoomBox = GetDlgItem(hwnd(), IDC_EDIT_ZOOM_BOX);
    // The edit field is a child of the zoom box, so its messages carry its own handle and are
    // recognised by the parent.
    const bool inZoomEdit = zoomBox && msg.hwnd && GetParent(msg.hwnd) == zoomBox;
    switch (msg.message) {
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDOWN:
        if (inZoomEdit)
            return msg.message == WM_RBUTTONDOWN;  // no context menu in the zoom field
        // A click elsewhere in the dialog first applies the typed zoom and gives the keyboard to
        // the canvas. The click itself still goes on to its target.
        if (msg.hwnd != zoomBox && (msg.hwnd == hwnd() || IsChild(hwnd(), msg.hwnd))) {
            CommitZoomText();
            if (canvasCreated_)
                SetFocus(canvas_.hwnd());
        }
        return false;
    case WM_KEYDOWN:
        if (inZoomEdit) {
            // The arrow, page and Tab keys pass through and leave an open list open. Any other key
            // closes the list first, since it means typing.
            switch (msg.wParam) {
            case VK_UP:
            case VK_DOWN:
            case VK_LEFT:
            case VK_RIGHT:
            case VK_PRIOR:
            case VK_NEXT:
            case VK_TAB:
                return false;
            default:
                SendMessageW(zoomBox, CB_SHOWDROPDOWN, FALSE, 0);
                if (msg.wParam == VK_RETURN) {
                    CommitZoomText();
                    if (canvasCreated_)
                        SetFocus(canvas_.hwnd());
                    // Swallowed, so that the dialog manager does not also turn Enter into a
                    // command.
                    return true;
                }
                return false;
            }
        }
        if (!IsOwnKeyDown(msg))
            return false;
        if (msg.wParam == VK_ESCAPE) {
            ClosePrompt();
            // The key goes on after the prompt and may come back as IDCANCEL, which OnCancel
            // ignores while the clip is unsaved.
            return false;
        }
        return IsDialogNavigationKey(msg.wParam);
    default:
        return false;
    }
}

// An empty result leaves the message to the default handling; a value marks it as handled.
std::optional<LRESULT> CPicEditDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        // An lParam of 0 means no control sent the command; it comes from the keyboard or a menu.
        // IDOK is dropped in the same way, so Enter never closes the editor.
        if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
            OnCancel();
            return 0;
        }
        if (LOWORD(wParam) == IDOK && lParam == 0)
            return 0;
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_CLIP_LAUNCH:
    case WM_CLIP_LAUNCH_ALT:
        OnClipLaunch();
        return 0;
    case WM_EDIT_UNDOSTATE:
        SetButtonSet(kUndo, lParam ? 0 : 1);
        return 0;
    case WM_COPYDATA:
        // Answered before a dialog opens (see CToolWnd::OnCopyData).
        ReplyMessage(0);
        BringToFront();
        ShowSettingsDialog(hwnd());
        return std::nullopt;
    case WM_TIMER:
        if (wParam == kStatusTimer) {
            // Windows timers repeat, so this one is stopped at its first tick. The line then
            // returns to the hint for the active brush, or is cleared when the clip is not an Edge
            // clip.
            KillTimer(hwnd(), kStatusTimer);
            SetStatus(buttons_[kAddArea].CurrentSet() == 1 && IsEdgeClip()      ? IDS_EDIT_STATUS_ADD
                      : buttons_[kRemoveArea].CurrentSet() == 1 && IsEdgeClip() ? IDS_EDIT_STATUS_REMOVE
                                                                                 : 0);
        }
        return std::nullopt;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == kAboutCommand) {
            ShowAboutDialog();
            return 0;
        }
        return std::nullopt;
    case WM_CLOSE:
        // Answering the message here keeps the default handling from closing the window, so the
        // user can still cancel.
        ClosePrompt();
        return 0;
    case WM_ENDSESSION:
        // wParam is zero when the session end was called off; the editor then stays open.
        if (wParam)
            EndDialog(kResultSessionEnd);
        return 0;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_MOVING:
        // The rectangle the window is moving to: GetWindowRect still gives the one it leaves.
        if (lParam)
            RememberWindowRect(*reinterpret_cast<const RECT*>(lParam));
        return std::nullopt;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_DISPLAYCHANGE:
        OnDisplayChange();
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased. OnPaint fills it all, and erasing before that would
        // flicker.
        return 1;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
        return OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DESTROY:
        KillTimer(hwnd(), kStatusTimer);
        monitorRegister_.reset();
        zoomBoxBrush_.reset();
        statusBrush_.reset();
        return std::nullopt;
    case WM_NCDESTROY:
        // The system drops what is still queued for a destroyed window.
        launchrequest::KeepQueued(hwnd());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
