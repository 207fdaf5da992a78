#include "snipora/editor/EditChildWnd.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>

#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "framework/GdiScopes.h"
#include "framework/LockedBits.h"
#include "framework/UniqueHandle.h"
#include "snipora/core/Messages.h"
#include "base/ClipGeometry.h"
#include "snipora/capture/ClipMgr.h"
#include "snipora/logic/ZoomSteps.h"
#include "snipora/res/PicEditIds.h"

namespace {

constexpr COLORREF kViewBackground = RGB(252, 252, 252);
constexpr uint32_t kViewBackgroundArgb = 0xFFFCFCFCu;
constexpr int kHandleDiameter = 14;

// A gesture's information handle: whoever handles WM_GESTURE closes it; a gesture passed on
// to default processing is closed there.
struct GestureInfoTraits {
    using Type = HGESTUREINFO;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { CloseGestureInfoHandle(h); }
};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

ClipRect ToClip(const RECT& r) {
    return ClipRect{r.left, r.top, r.right, r.bottom};
}

// The back buffer of the last canvas, kept for the next one: the resident program opens the
// editor after every clip, and fresh memory costs far more the first time it is written than
// after (see bench/README.md), so a kept buffer of the same size spares the first paint that
// wait. One at most, without its GDI+ bitmap (the GDI+ session may end before the next open),
// and none larger than a full HD screen's pixels, so that an editor maximized on a large screen
// leaves nothing big behind while the program waits. Guarded: canvases may live on any thread.
constexpr long long kSparePixels = 1920LL * 1080;
std::mutex g_spareMutex;
DibSurface& SpareBackBuffer() {
    static DibSurface* spare = new DibSurface;  // never destroyed: nothing to do at exit
    return *spare;
}

}  // namespace

CEditChildWnd::CEditChildWnd() : CDialogBase(IDD_EDIT_CANVAS) {
    cursors_[static_cast<int>(handles::Cursor::Arrow)] = LoadCursorW(nullptr, IDC_ARROW);
    cursors_[static_cast<int>(handles::Cursor::SizeNWSE)] = LoadCursorW(nullptr, IDC_SIZENWSE);
    cursors_[static_cast<int>(handles::Cursor::SizeNESW)] = LoadCursorW(nullptr, IDC_SIZENESW);
    cursors_[static_cast<int>(handles::Cursor::SizeWE)] = LoadCursorW(nullptr, IDC_SIZEWE);
    cursors_[static_cast<int>(handles::Cursor::SizeNS)] = LoadCursorW(nullptr, IDC_SIZENS);
    cursors_[static_cast<int>(handles::Cursor::SizeAll)] = LoadCursorW(nullptr, IDC_SIZEALL);
}

CEditChildWnd::~CEditChildWnd() = default;

BOOL CEditChildWnd::OnInitDialog() {
    zoom_ = prevZoom_ = 1.0f;
    prevSource_ = zoomSource_;
    LoadPenSettings();
    return FALSE;
}

void CEditChildWnd::LoadPenSettings() {
    CRegistryMgr registry;
    penColour_ = 0xFFFF0000;
    if (!registry.KeyExists(regnames::kColor))
        return;
    DWORD value = 0;
    if (registry.GetExactDWORD(regnames::kColor, regnames::kInk, value))
        penColour_ = PackedToArgb(value & 0xFFFFFF);
    if (registry.GetExactDWORD(regnames::kColor, regnames::kGridAlpha, value))
        checkerAlpha_ = static_cast<BYTE>(value & 0xFF);
}

void CEditChildWnd::HandOver(const RECT& clipRect, Gdiplus::Bitmap* image, ClipShape shape) {
    clipRect_ = clipRect;
    image_ = image;
    shape_ = shape;
    UpdateScrollBars();
}

void CEditChildWnd::ImageChanged() {
    if (clipMgr_)
        image_ = clipMgr_->ResultImage();
    InvalidateRect(hwnd(), nullptr, FALSE);
}

bool CEditChildWnd::PreTranslateMessage(MSG& msg) {
    if (msg.hwnd != hwnd() || msg.message != WM_KEYDOWN)
        return false;
    if (msg.wParam == VK_RETURN)
        return true;
    if (msg.wParam == VK_ESCAPE) {
        SendMessageW(GetParent(hwnd()), WM_CLOSE, 0, 0);
        return true;
    }
    return false;
}

// Geometry ------------------------------------------------------------------------------------

RECT CEditChildWnd::ContentRect() const {
    if (IsLasso(shape_))
        return clipRect_;
    if (!image_)
        return RECT{};
    return RECT{0, 0, static_cast<LONG>(image_->GetWidth()), static_cast<LONG>(image_->GetHeight())};
}

canvasview::View CEditChildWnd::CurrentView() const {
    canvasview::View view;
    view.content = ToClip(ContentRect());
    view.zoom = zoom_;
    RECT client{};
    GetClientRect(hwnd(), &client);
    view.clientWidth = client.right;
    view.clientHeight = client.bottom;
    view.scrollX = scrollX_;
    view.scrollY = scrollY_;
    return view;
}

POINT CEditChildWnd::ImageToClient(int x, int y) const {
    const canvasview::Point p = CurrentView().ImageToClient(x, y);
    return POINT{p.x, p.y};
}

POINT CEditChildWnd::ClientToImage(int px, int py) const {
    const canvasview::Point p = CurrentView().ClientToImage(px, py);
    return POINT{p.x, p.y};
}

void CEditChildWnd::UpdateScrollBars() {
    if (!hwnd() || updatingScrollBars_)
        return;
    updatingScrollBars_ = true;
    // Showing one bar narrows the client area, which can make the other one necessary: two
    // rounds settle it.
    for (int round = 0; round < 2; ++round) {
        canvasview::View view = CurrentView();
        view.ClampScroll();
        scrollX_ = view.scrollX;
        scrollY_ = view.scrollY;
        const int w = view.ZoomedWidth(), h = view.ZoomedHeight();
        const int cw = view.clientWidth, ch = view.clientHeight;
        SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, w > cw ? w - 1 : 0,
                      static_cast<UINT>(w > cw ? cw : 0), scrollX_, 0};
        SetScrollInfo(hwnd(), SB_HORZ, &si, TRUE);
        si = SCROLLINFO{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, h > ch ? h - 1 : 0,
                        static_cast<UINT>(h > ch ? ch : 0), scrollY_, 0};
        SetScrollInfo(hwnd(), SB_VERT, &si, TRUE);
    }
    canvasview::View view = CurrentView();
    view.ClampScroll();
    scrollX_ = view.scrollX;
    scrollY_ = view.scrollY;
    updatingScrollBars_ = false;
}

void CEditChildWnd::SaveZoomAnchor(bool afterScroll) {
    canvasview::SaveZoomAnchor(anchor_, CurrentView(), ToClip(clipRect_), afterScroll);
}

void CEditChildWnd::SetZoom(float zoom, int source) {
    prevZoom_ = zoom_;
    prevSource_ = zoomSource_;
    zoom_ = std::max(zoom::kMin, std::min(zoom::kMax, zoom));
    zoomSource_ = source;
    if (source != kFromZoomBox && showZoom_)
        showZoom_(zoom::Percent(zoom_));
    for (int round = 0; round < 2; ++round) {  // the scroll bars can change the client size
        canvasview::View view = CurrentView();
        canvasview::ScrollToAnchor(view, ToClip(clipRect_), anchor_);
        scrollX_ = view.scrollX;
        scrollY_ = view.scrollY;
        UpdateScrollBars();
    }
    // The free-form and Edge views keep the anchor where the clip's centre really is: in the
    // middle where the clip fits, against the view's edge where zooming out stopped it there.
    if (IsLasso(shape_))
        SaveZoomAnchor(true);
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void CEditChildWnd::RecenterOnClip() {
    if (clipMgr_ && clipMgr_->Strategy())
        clipRect_ = clipMgr_->Strategy()->GetClipRect();
    const RECT content = ContentRect();
    for (int round = 0; round < 2; ++round) {
        const canvasview::View view = CurrentView();
        const float cx = clipRect_.left + (clipRect_.right - clipRect_.left) / 2.0f - content.left;
        const float cy = clipRect_.top + (clipRect_.bottom - clipRect_.top) / 2.0f - content.top;
        scrollX_ = static_cast<int>(cx * zoom_ - view.clientWidth / 2.0f);
        scrollY_ = static_cast<int>(cy * zoom_ - view.clientHeight / 2.0f);
        UpdateScrollBars();
    }
    SaveZoomAnchor(true);
    InvalidateRect(hwnd(), nullptr, TRUE);
}

// Drawing -------------------------------------------------------------------------------------

bool CEditChildWnd::EnsureBackBuffer() {
    RECT client{};
    GetClientRect(hwnd(), &client);
    const int w = std::max<int>(client.right, 1), h = std::max<int>(client.bottom, 1);
    if (back_ && back_.Width() == w && back_.Height() == h && back_.Bitmap())
        return back_.Dc() != nullptr;
    if (!back_) {
        const std::lock_guard<std::mutex> lock(g_spareMutex);
        back_.Swap(SpareBackBuffer());
    }
    // Every paint fills the whole buffer first: what a kept buffer still shows is never seen.
    return back_.CreateOrKeep(w, h, DibSurface::GdiplusView::Rgb) && back_.Dc();
}

void CEditChildWnd::KeepBackBuffer() {
    if (back_ && static_cast<long long>(back_.Width()) * back_.Height() <= kSparePixels) {
        back_.DropGdiplusView();
        const std::lock_guard<std::mutex> lock(g_spareMutex);
        back_.Swap(SpareBackBuffer());
    }
    back_.Reset();  // the one kept before, or a buffer too large to keep
}

void CEditChildWnd::DrawFrame(const RECT& r) {
    if (!HasHandles(shape_))
        return;
    const POINT a = ImageToClient(r.left, r.top), b = ImageToClient(r.right, r.bottom);
    // The rectangle's frame is written straight into the pixels; GDI+ would first render the
    // whole area inside it to a buffer of its own. The ellipse and the round handles need its
    // antialiasing; on the bitmap over the same pixels it blends in place.
    if (shape_ == ClipShape::Rectangle)
        canvasview::DrawFrame(back_.View(), {a.x, a.y}, {b.x, b.y}, penColour_ | 0xFF000000u);
    Gdiplus::Graphics g(back_.Bitmap());
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    if (shape_ == ClipShape::Ellipse) {
        Gdiplus::Pen pen(Gdiplus::Color(penColour_), static_cast<Gdiplus::REAL>(canvasview::kFrameWidth));
        g.DrawEllipse(&pen, Gdiplus::Rect(a.x, a.y, b.x - a.x, b.y - a.y));
    }
    const int mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    POINT points[8] = {{mx, a.y}, {mx, b.y}, {a.x, my}, {b.x, my}, {a.x, a.y}, {b.x, a.y}, {a.x, b.y}, {b.x, b.y}};
    const int count = shape_ == ClipShape::Rectangle ? 8 : 4;
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    Gdiplus::Pen outline(Gdiplus::Color(255, 0, 0, 0), 1.0f);
    for (int i = 0; i < count; ++i) {
        const Gdiplus::Rect circle(points[i].x - kHandleDiameter / 2, points[i].y - kHandleDiameter / 2,
                                   kHandleDiameter, kHandleDiameter);
        g.FillEllipse(&white, circle);
        g.DrawEllipse(&outline, circle);
    }
}

void CEditChildWnd::RenderView() {
    // GDI may not have finished the last blit from these pixels.
    GdiFlush();
    const PixelView target = back_.View();
    std::fill(target.pixels, target.pixels + static_cast<size_t>(target.stride) * target.height, kViewBackgroundArgb);
    const canvasview::View view = CurrentView();
    const ::ClipRect visible = view.VisibleImageRect();
    if (image_ && visible.Width() > 0 && visible.Height() > 0) {
        // Only the visible part of the bitmaps is read; locked in their own pixel formats,
        // GDI+ hands out their pixels without a copy.
        const Gdiplus::Rect area(visible.left, visible.top, visible.Width(), visible.Height());
        LockedBits image(image_, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &area);
        Gdiplus::Bitmap* screenshot = shape_ == ClipShape::Edge && clipMgr_ ? clipMgr_->Screenshot() : nullptr;
        std::optional<LockedBits> screen;
        if (screenshot)
            screen.emplace(screenshot, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB, &area);
        if (image) {
            canvasview::ViewSource source;
            source.image = image.view();
            if (screen && *screen)
                source.screen = screen->view();
            source.area = visible;
            source.clip = ToClip(clipRect_);
            source.background = kViewBackgroundArgb;
            source.checkerAlpha = checkerAlpha_;
            canvasview::RenderView(target, view, source);
        }
    }
    DrawFrame(dragging_ ? RECT{drag_.rect.left, drag_.rect.top, drag_.rect.right, drag_.rect.bottom} : clipRect_);
}

void CEditChildWnd::OnPaint() {
    PaintDc paint(hwnd());
    if (!EnsureBackBuffer())
        return;
    RenderView();
    BitBlt(paint.get(), 0, 0, back_.Width(), back_.Height(), back_.Dc(), 0, 0, SRCCOPY);
}

void CEditChildWnd::BlitNow() {
    if (!EnsureBackBuffer())
        return;
    RenderView();
    WindowDc dc(hwnd());
    BitBlt(dc.get(), 0, 0, back_.Width(), back_.Height(), back_.Dc(), 0, 0, SRCCOPY);
}

void CEditChildWnd::OnSize() {
    // The back buffer follows at the next paint: a resize in several steps (placing, then
    // filling the dialog) allocates it once.
    UpdateScrollBars();
}

// Scrolling -----------------------------------------------------------------------------------

void CEditChildWnd::OnScroll(int bar, int code) {
    canvasview::ScrollCommand command;
    switch (code) {
    case SB_LINEUP: command = canvasview::ScrollCommand::LineUp; break;
    case SB_LINEDOWN: command = canvasview::ScrollCommand::LineDown; break;
    case SB_PAGEUP: command = canvasview::ScrollCommand::PageUp; break;
    case SB_PAGEDOWN: command = canvasview::ScrollCommand::PageDown; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: command = canvasview::ScrollCommand::Track; break;
    case SB_TOP: command = canvasview::ScrollCommand::Top; break;
    case SB_BOTTOM: command = canvasview::ScrollCommand::Bottom; break;
    default: return;
    }
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(hwnd(), bar, &si);
    const canvasview::View view = CurrentView();
    const bool horizontal = bar == SB_HORZ;
    int& pos = horizontal ? scrollX_ : scrollY_;
    pos = canvasview::ScrollBarStep(command, pos, horizontal ? view.MaxScrollX() : view.MaxScrollY(), si.nTrackPos);
    SetScrollPos(hwnd(), bar, pos, TRUE);
    SaveZoomAnchor(true);
    InvalidateRect(hwnd(), nullptr, FALSE);
}

// Editing -------------------------------------------------------------------------------------

void CEditChildWnd::OnLButtonDown(int x, int y) {
    buttonDown_ = true;
    const POINT p = ClientToImage(x, y);
    if (HasHandles(shape_)) {
        const handles::Handle h = handles::HitTest(p.x, p.y, ToClip(clipRect_), shape_ == ClipShape::Rectangle);
        if (h == handles::kNone || !clipMgr_)
            return;
        drag_.rect = ToClip(clipRect_);
        drag_.Begin(h, p.x, p.y);
        dragging_ = true;
        SetCapture(hwnd());
        BlitNow();
    } else if (shape_ == ClipShape::Edge && clipMgr_ && clipMgr_->Strategy()) {
        if (PtInRect(&clipRect_, p)) {
            lastClientPoint_ = {x, y};
            dragging_ = true;
            SetCapture(hwnd());
            clipMgr_->Strategy()->EditClipPictureByEdge(p.x, p.y, EdgeBrushType(), 0);
        } else {
            dragging_ = false;
        }
    }
}

void CEditChildWnd::OnMouseMove(int x, int y) {
    if (!trackingLeave_) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd(), 0};
        trackingLeave_ = TrackMouseEvent(&tme) != FALSE;
    }
    const POINT p = ClientToImage(x, y);
    if (dragging_ && HasHandles(shape_)) {
        const canvasview::Point previous{drag_.lastX, drag_.lastY};
        drag_.Drag(p.x, p.y, image_ ? static_cast<int>(image_->GetWidth()) : 0,
                   image_ ? static_cast<int>(image_->GetHeight()) : 0);
        if (drag_.handle != handles::kMove)
            SaveZoomAnchor(false);  // after the resize was clamped to the image
        // A frame dragged beyond the visible part takes the view along.
        canvasview::View view = CurrentView();
        canvasview::AutoScrollToRect(view, drag_.rect, previous, {p.x, p.y});
        if (view.scrollX != scrollX_ || view.scrollY != scrollY_) {
            scrollX_ = view.scrollX;
            scrollY_ = view.scrollY;
            UpdateScrollBars();
        }
        SaveZoomAnchor(true);
        BlitNow();
        return;
    }
    if (shape_ == ClipShape::Edge && buttonDown_ && clipMgr_ && clipMgr_->Strategy()) {
        CAbstractClipMgr* strategy = clipMgr_->Strategy();
        if (!PtInRect(&clipRect_, p)) {
            dragging_ = false;  // the stroke ends without a release
            return;
        }
        if (!dragging_) {
            lastClientPoint_ = {x, y};
            dragging_ = true;
            strategy->EditClipPictureByEdge(p.x, p.y, EdgeBrushType(), 0);
            return;
        }
        {
            WindowDc dc(hwnd());
            UniqueHandle<GdiObjectTraits> pen(CreatePen(PS_SOLID, 1, RGB(penColour_ >> 16 & 0xFF, penColour_ >> 8 & 0xFF,
                                                                       penColour_ & 0xFF)));
            SelectedObject selected(dc.get(), pen.get());
            MoveToEx(dc.get(), lastClientPoint_.x, lastClientPoint_.y, nullptr);
            LineTo(dc.get(), x, y);
        }
        lastClientPoint_ = {x, y};
        strategy->EditClipPictureByEdge(p.x, p.y, EdgeBrushType(), 1);
        // Seven moves in eight change nothing but the feedback line: the view is painted again
        // only when the cut changed.
        if (clipMgr_->ComposeClip()) {
            image_ = clipMgr_->ResultImage();
            InvalidateRect(hwnd(), nullptr, FALSE);
        }
    }
}

void CEditChildWnd::OnLButtonUp(int x, int y) {
    buttonDown_ = false;
    // The capture goes only after the drag is finished (its loss abandons a drag).
    struct CaptureRelease {
        HWND hwnd;
        ~CaptureRelease() {
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
    } release{hwnd()};
    const POINT p = ClientToImage(x, y);
    if (dragging_ && HasHandles(shape_) && clipMgr_) {
        drag_.Drag(p.x, p.y, image_ ? static_cast<int>(image_->GetWidth()) : 0,
                   image_ ? static_cast<int>(image_->GetHeight()) : 0);
        dragging_ = false;
        const RECT next{drag_.rect.left, drag_.rect.top, drag_.rect.right, drag_.rect.bottom};
        if (!SameRect(next, clipRect_)) {
            clipRect_ = next;
            clipMgr_->SetClipRect(next);
            if (shape_ == ClipShape::Ellipse)
                clipMgr_->ComposeClip();
            image_ = clipMgr_->ResultImage();
        }
        InvalidateRect(hwnd(), nullptr, FALSE);
        return;
    }
    if (dragging_ && shape_ == ClipShape::Edge && clipMgr_ && clipMgr_->Strategy() && PtInRect(&clipRect_, p)) {
        CAbstractClipMgr* strategy = clipMgr_->Strategy();
        strategy->EditClipPictureByEdge(p.x, p.y, EdgeBrushType(), 2);
        clipMgr_->ComposeClip();
        image_ = clipMgr_->ResultImage();
        InvalidateRect(hwnd(), nullptr, FALSE);
        PostMessageW(GetParent(hwnd()), WM_EDIT_UNDOSTATE, 0, strategy->CanRollback() ? 1 : 0);
    }
    dragging_ = false;
}

bool CEditChildWnd::OnSetCursor() {
    handles::Cursor cursor = handles::Cursor::Arrow;
    if (dragging_ && HasHandles(shape_)) {
        cursor = handles::CursorFor(drag_.handle);
    } else if (HasHandles(shape_)) {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(hwnd(), &pt);
        const POINT p = ClientToImage(pt.x, pt.y);
        cursor = handles::CursorFor(handles::HitTest(p.x, p.y, ToClip(clipRect_), shape_ == ClipShape::Rectangle));
    }
    SetCursor(cursors_[static_cast<int>(cursor)]);
    return true;
}

std::optional<LRESULT> CEditChildWnd::OnGesture(LPARAM lParam) {
    UniqueHandle<GestureInfoTraits> info(reinterpret_cast<HGESTUREINFO>(lParam));
    SaveZoomAnchor(false);
    GESTUREINFO gi{};
    gi.cbSize = sizeof(gi);
    if (!GetGestureInfo(info.get(), &gi))
        return 0;
    if (gi.dwID == GID_ZOOM) {
        const DWORD distance = static_cast<DWORD>(gi.ullArguments);
        if (gi.dwFlags & GF_BEGIN) {
            pinchDistance_ = distance;
        } else if (distance > pinchDistance_ + 1 || distance + 1 <= pinchDistance_) {
            SetZoom(zoom::PinchStep(zoom_, distance > pinchDistance_), kFromGesture);
            pinchDistance_ = distance;
            UpdateWindow(hwnd());
        }
        return 0;
    }
    if (gi.dwID == GID_PAN)
        return 0;  // panning is consumed without effect
    info.release();  // default processing closes it
    return std::nullopt;
}

std::optional<LRESULT> CEditChildWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the back buffer covers everything
    case WM_SIZE:
        OnSize();
        return 0;
    case WM_HSCROLL:
        OnScroll(SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_VSCROLL:
        OnScroll(SB_VERT, LOWORD(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSELEAVE:
        trackingLeave_ = false;
        buttonDown_ = buttonDown_ && GetCapture() == hwnd();
        return std::nullopt;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == hwnd())
            return OnSetCursor() ? TRUE : FALSE;
        return std::nullopt;
    case WM_GESTURENOTIFY: {
        SetFocus(hwnd());
        GESTURECONFIG config[] = {{GID_ZOOM, GC_ZOOM, 0},
                                  {GID_PAN, GC_PAN_WITH_GUTTER,
                                   GC_PAN_WITH_SINGLE_FINGER_VERTICALLY | GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY}};
        SetGestureConfig(hwnd(), 0, 2, config, sizeof(GESTURECONFIG));
        return std::nullopt;
    }
    case WM_GESTURE:
        return OnGesture(lParam);
    case WM_CAPTURECHANGED:
        if (dragging_ && reinterpret_cast<HWND>(lParam) != hwnd() && shape_ != ClipShape::Edge) {
            dragging_ = false;  // capture taken away: the drag is abandoned
            InvalidateRect(hwnd(), nullptr, FALSE);
        }
        return std::nullopt;
    case WM_DESTROY:
        KeepBackBuffer();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
