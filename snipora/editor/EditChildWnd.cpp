#include "snipora/editor/EditChildWnd.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "framework/GdiScopes.h"
#include "snipora/core/Messages.h"
#include "base/ClipGeometry.h"
#include "snipora/capture/ClipMgr.h"
#include "snipora/logic/ZoomSteps.h"
#include "snipora/res/PicEditIds.h"

namespace {

constexpr COLORREF kViewBackground = RGB(252, 252, 252);
constexpr int kHandleDiameter = 14;
constexpr int kScrollLine = 10;
constexpr int kCheckerSquare = 10;

uint32_t Over(uint32_t top, uint32_t base) {  // straight ARGB over opaque base
    const uint32_t a = top >> 24;
    if (a == 255)
        return top;
    if (a == 0)
        return base;
    auto mix = [a](uint32_t t, uint32_t b) { return (t * a + b * (255 - a) + 127) / 255; };
    return 0xFF000000u | mix(top >> 16 & 0xFF, base >> 16 & 0xFF) << 16 | mix(top >> 8 & 0xFF, base >> 8 & 0xFF) << 8 |
           mix(top & 0xFF, base & 0xFF);
}

uint32_t Darken(uint32_t c, uint32_t alpha) {
    auto d = [alpha](uint32_t v) { return (v * (255 - alpha) + 127) / 255; };
    return 0xFF000000u | d(c >> 16 & 0xFF) << 16 | d(c >> 8 & 0xFF) << 8 | d(c & 0xFF);
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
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

CEditChildWnd::~CEditChildWnd() {
    if (cacheDc_ && cacheOld_)
        SelectObject(cacheDc_.get(), cacheOld_);
    if (backDc_ && backOld_)
        SelectObject(backDc_.get(), backOld_);
}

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
    if (registry.GetDWORD(regnames::kColor, regnames::kInk, value))
        penColour_ = PackedToArgb(value & 0xFFFFFF);
    if (registry.GetDWORD(regnames::kColor, regnames::kGridAlpha, value))
        checkerAlpha_ = static_cast<BYTE>(value & 0xFF);
}

void CEditChildWnd::HandOver(const RECT& clipRect, Gdiplus::Bitmap* image, ClipShape shape) {
    clipRect_ = clipRect;
    image_ = image;
    shape_ = shape;
    RebuildImageCache();
    UpdateScrollBars();
}

void CEditChildWnd::ImageChanged() {
    if (clipMgr_)
        image_ = clipMgr_->ResultImage();
    RebuildImageCache();
    InvalidateRect(hwnd(), nullptr, FALSE);
}

// Geometry ------------------------------------------------------------------------------------

RECT CEditChildWnd::ContentRect() const {
    if (IsLasso(shape_))
        return clipRect_;
    if (!image_)
        return RECT{};
    return RECT{0, 0, static_cast<LONG>(image_->GetWidth()), static_cast<LONG>(image_->GetHeight())};
}

void CEditChildWnd::ClientSize(int* w, int* h) const {
    RECT client{};
    GetClientRect(hwnd(), &client);
    *w = client.right;
    *h = client.bottom;
}

void CEditChildWnd::Offsets(int* ox, int* oy) const {
    int cw = 0, ch = 0;
    ClientSize(&cw, &ch);
    const RECT content = ContentRect();
    const float w = (content.right - content.left) * zoom_, h = (content.bottom - content.top) * zoom_;
    *ox = w < cw ? static_cast<int>((cw - w) * 0.5f) : 0;
    *oy = h < ch ? static_cast<int>((ch - h) * 0.5f) : 0;
}

POINT CEditChildWnd::ImageToClient(int x, int y) const {
    int ox = 0, oy = 0;
    Offsets(&ox, &oy);
    const RECT content = ContentRect();
    return POINT{static_cast<LONG>(std::lround((x - content.left) * zoom_)) - scrollX_ + ox,
                 static_cast<LONG>(std::lround((y - content.top) * zoom_)) - scrollY_ + oy};
}

POINT CEditChildWnd::ClientToImage(int px, int py) const {
    int ox = 0, oy = 0;
    Offsets(&ox, &oy);
    const RECT content = ContentRect();
    return POINT{content.left + static_cast<LONG>(std::floor((scrollX_ + px - ox) / zoom_)),
                 content.top + static_cast<LONG>(std::floor((scrollY_ + py - oy) / zoom_))};
}

void CEditChildWnd::ClampScroll() {
    int cw = 0, ch = 0;
    ClientSize(&cw, &ch);
    const RECT content = ContentRect();
    const int w = static_cast<int>(std::lround((content.right - content.left) * zoom_));
    const int h = static_cast<int>(std::lround((content.bottom - content.top) * zoom_));
    scrollX_ = std::max(0, std::min(scrollX_, w - cw));
    scrollY_ = std::max(0, std::min(scrollY_, h - ch));
}

void CEditChildWnd::UpdateScrollBars() {
    if (!hwnd() || updatingScrollBars_)
        return;
    updatingScrollBars_ = true;
    const RECT content = ContentRect();
    const int w = static_cast<int>(std::lround((content.right - content.left) * zoom_));
    const int h = static_cast<int>(std::lround((content.bottom - content.top) * zoom_));
    // Showing one bar narrows the client area, which can make the other one necessary: two
    // rounds settle it.
    for (int round = 0; round < 2; ++round) {
        int cw = 0, ch = 0;
        ClientSize(&cw, &ch);
        ClampScroll();
        SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, w > cw ? w - 1 : 0,
                      static_cast<UINT>(w > cw ? cw : 0), scrollX_, 0};
        SetScrollInfo(hwnd(), SB_HORZ, &si, TRUE);
        si = SCROLLINFO{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, h > ch ? h - 1 : 0,
                        static_cast<UINT>(h > ch ? ch : 0), scrollY_, 0};
        SetScrollInfo(hwnd(), SB_VERT, &si, TRUE);
    }
    ClampScroll();
    updatingScrollBars_ = false;
}

void CEditChildWnd::SaveZoomAnchor(bool) {
    // Recorded at every scroll and before every zoom, so the anchor is always the centre's
    // current place on the screen.
    const POINT centre = ImageToClient(clipRect_.left + (clipRect_.right - clipRect_.left) / 2,
                                       clipRect_.top + (clipRect_.bottom - clipRect_.top) / 2);
    anchorX_ = centre.x;
    anchorY_ = centre.y;
}

void CEditChildWnd::SetZoom(float zoom, int source) {
    prevZoom_ = zoom_;
    prevSource_ = zoomSource_;
    zoom_ = std::max(zoom::kMin, std::min(zoom::kMax, zoom));
    zoomSource_ = source;
    if (source != 0 && GetParent(hwnd())) {
        const std::wstring text = std::to_wstring(zoom::Percent(zoom_)) + L"%";
        SetDlgItemTextW(GetParent(hwnd()), IDC_EDIT_ZOOM_BOX, text.c_str());
    }
    // Keep the clip's centre at its anchor.
    const RECT content = ContentRect();
    const float cx = clipRect_.left + (clipRect_.right - clipRect_.left) / 2 - content.left;
    const float cy = clipRect_.top + (clipRect_.bottom - clipRect_.top) / 2 - content.top;
    for (int round = 0; round < 2; ++round) {  // the scroll bars can change the offsets
        int ox = 0, oy = 0;
        Offsets(&ox, &oy);
        scrollX_ = static_cast<int>(std::lround(cx * zoom_)) + ox - anchorX_;
        scrollY_ = static_cast<int>(std::lround(cy * zoom_)) + oy - anchorY_;
        UpdateScrollBars();
    }
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void CEditChildWnd::RecenterOnClip() {
    if (clipMgr_ && clipMgr_->Strategy())
        clipRect_ = clipMgr_->Strategy()->GetClipRect();
    const RECT content = ContentRect();
    for (int round = 0; round < 2; ++round) {
        int cw = 0, ch = 0;
        ClientSize(&cw, &ch);
        const float cx = clipRect_.left + (clipRect_.right - clipRect_.left) / 2.0f - content.left;
        const float cy = clipRect_.top + (clipRect_.bottom - clipRect_.top) / 2.0f - content.top;
        scrollX_ = static_cast<int>(cx * zoom_ - cw / 2.0f);
        scrollY_ = static_cast<int>(cy * zoom_ - ch / 2.0f);
        UpdateScrollBars();
    }
    SaveZoomAnchor(true);
    InvalidateRect(hwnd(), nullptr, TRUE);
}

// Drawing -------------------------------------------------------------------------------------

void CEditChildWnd::RebuildImageCache(const RECT* area) {
    if (!image_)
        return;
    const int w = static_cast<int>(image_->GetWidth()), h = static_cast<int>(image_->GetHeight());
    if (!cache_ || cacheW_ != w || cacheH_ != h) {
        if (cacheDc_ && cacheOld_)
            SelectObject(cacheDc_.get(), cacheOld_);
        cacheOld_ = nullptr;
        cache_.reset();
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        cache_.reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &cacheBits_, nullptr, 0));
        if (!cache_)
            return;
        cacheW_ = w;
        cacheH_ = h;
        if (!cacheDc_)
            cacheDc_.reset(CreateCompatibleDC(nullptr));
        cacheOld_ = SelectObject(cacheDc_.get(), cache_.get());
        area = nullptr;
    }
    GdiFlush();
    if (!area) {
        // Outside the clip rectangle the result image is transparent: the view's background
        // there, and only the clip's pixels are composed (a 4K screen has 8 million pixels).
        RECT all{0, 0, w, h};
        UniqueBrush background(CreateSolidBrush(kViewBackground));
        FillRect(cacheDc_.get(), &all, background.get());
        GdiFlush();
        area = &clipRect_;
    }
    RECT r = *area;
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, w);
    r.bottom = std::min<LONG>(r.bottom, h);
    if (r.right <= r.left || r.bottom <= r.top)
        return;

    Gdiplus::BitmapData data{};
    Gdiplus::Rect lockRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (image_->LockBits(&lockRect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return;
    // For an Edge clip the cut-out lies over the captured screen under a dark checkerboard.
    Gdiplus::Bitmap* screen = shape_ == ClipShape::Edge && clipMgr_ ? clipMgr_->Screenshot() : nullptr;
    Gdiplus::BitmapData screenData{};
    if (screen && screen->LockBits(&lockRect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &screenData) !=
                      Gdiplus::Ok)
        screen = nullptr;
    const uint32_t background = 0xFF000000u | GetRValue(kViewBackground) << 16 | GetGValue(kViewBackground) << 8 |
                                GetBValue(kViewBackground);
    auto* out = static_cast<uint32_t*>(cacheBits_);
    for (int y = r.top; y < r.bottom; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) +
                                                             static_cast<ptrdiff_t>(y - r.top) * data.Stride);
        const auto* scr = screen ? reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(screenData.Scan0) +
                                                                     static_cast<ptrdiff_t>(y - r.top) * screenData.Stride)
                                 : nullptr;
        uint32_t* dst = out + static_cast<ptrdiff_t>(y) * w;
        for (int x = r.left; x < r.right; ++x) {
            uint32_t base = background;
            if (scr && x >= clipRect_.left && x < clipRect_.right && y >= clipRect_.top && y < clipRect_.bottom) {
                base = scr[x - r.left] | 0xFF000000u;
                const int row = (y - clipRect_.top) / kCheckerSquare, column = (x - clipRect_.left) / kCheckerSquare;
                if ((row + column) % 2 == 0)
                    base = Darken(base, checkerAlpha_);
            }
            dst[x] = Over(src[x - r.left], base);
        }
    }
    if (screen)
        screen->UnlockBits(&screenData);
    image_->UnlockBits(&data);
}

void CEditChildWnd::DrawFrame(HDC dc, const RECT& r) {
    if (!HasHandles(shape_))
        return;
    const POINT a = ImageToClient(r.left, r.top), b = ImageToClient(r.right, r.bottom);
    Gdiplus::Graphics g(dc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::Pen pen(Gdiplus::Color(penColour_), 2.0f);
    const Gdiplus::Rect view(a.x, a.y, b.x - a.x, b.y - a.y);
    if (shape_ == ClipShape::Rectangle)
        g.DrawRectangle(&pen, view);
    else
        g.DrawEllipse(&pen, view);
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

void CEditChildWnd::RenderView(HDC dc) {
    int cw = 0, ch = 0;
    ClientSize(&cw, &ch);
    RECT all{0, 0, cw, ch};
    UniqueBrush background(CreateSolidBrush(kViewBackground));
    FillRect(dc, &all, background.get());
    if (cache_) {
        // The visible part of the content, and where it goes.
        const RECT content = ContentRect();
        POINT first = ClientToImage(0, 0), last = ClientToImage(cw, ch);
        const int sx = std::max<LONG>(first.x, content.left), sy = std::max<LONG>(first.y, content.top);
        const int ex = std::min<LONG>(last.x + 1, content.right), ey = std::min<LONG>(last.y + 1, content.bottom);
        if (ex > sx && ey > sy) {
            const POINT a = ImageToClient(sx, sy), b = ImageToClient(ex, ey);
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, a.x, a.y, b.x - a.x, b.y - a.y, cacheDc_.get(), sx, sy, ex - sx, ey - sy, SRCCOPY);
        }
    }
    DrawFrame(dc, dragging_ ? RECT{drag_.rect.left, drag_.rect.top, drag_.rect.right, drag_.rect.bottom} : clipRect_);
}

void CEditChildWnd::OnPaint() {
    PaintDc paint(hwnd());
    int cw = 0, ch = 0;
    ClientSize(&cw, &ch);
    if (!backDc_ || backW_ != cw || backH_ != ch)
        OnSize(cw, ch);
    if (!backDc_)
        return;
    RenderView(backDc_.get());
    BitBlt(paint.get(), 0, 0, cw, ch, backDc_.get(), 0, 0, SRCCOPY);
}

void CEditChildWnd::BlitNow() {
    if (!backDc_)
        return;
    RenderView(backDc_.get());
    WindowDc dc(hwnd());
    BitBlt(dc.get(), 0, 0, backW_, backH_, backDc_.get(), 0, 0, SRCCOPY);
}

void CEditChildWnd::OnSize(int cx, int cy) {
    if (backDc_ && backOld_)
        SelectObject(backDc_.get(), backOld_);
    backOld_ = nullptr;
    backBitmap_.reset();
    backDc_.reset();
    backW_ = std::max(cx, 1);
    backH_ = std::max(cy, 1);
    WindowDc screen(hwnd());
    backDc_.reset(CreateCompatibleDC(screen.get()));
    backBitmap_.reset(CreateCompatibleBitmap(screen.get(), backW_, backH_));
    if (backDc_ && backBitmap_)
        backOld_ = SelectObject(backDc_.get(), backBitmap_.get());
    UpdateScrollBars();
}

// Scrolling -----------------------------------------------------------------------------------

void CEditChildWnd::OnScroll(int bar, int code) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    GetScrollInfo(hwnd(), bar, &si);
    int& pos = bar == SB_HORZ ? scrollX_ : scrollY_;
    const int page = static_cast<int>(si.nPage);
    switch (code) {
    case SB_LINEUP: pos -= kScrollLine; break;
    case SB_LINEDOWN: pos += kScrollLine; break;
    case SB_PAGEUP: pos -= std::max(page, kScrollLine); break;
    case SB_PAGEDOWN: pos += std::max(page, kScrollLine); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = si.nMax - page + 1; break;
    default: return;
    }
    ClampScroll();
    SetScrollPos(hwnd(), bar, pos, TRUE);
    SaveZoomAnchor(true);
    InvalidateRect(hwnd(), nullptr, FALSE);
}

// Editing -------------------------------------------------------------------------------------

void CEditChildWnd::OnLButtonDown(int x, int y) {
    buttonDown_ = true;
    const POINT p = ClientToImage(x, y);
    if (HasHandles(shape_)) {
        const handles::Handle h = handles::HitTest(p.x, p.y, {clipRect_.left, clipRect_.top, clipRect_.right,
                                                              clipRect_.bottom}, shape_ == ClipShape::Rectangle);
        if (h == handles::kNone || !clipMgr_)
            return;
        drag_.rect = {clipRect_.left, clipRect_.top, clipRect_.right, clipRect_.bottom};
        drag_.Begin(h, p.x, p.y);
        dragging_ = true;
        SetCapture(hwnd());
        BlitNow();
    } else if (shape_ == ClipShape::Edge && clipMgr_ && clipMgr_->Strategy()) {
        if (PtInRect(&clipRect_, p)) {
            lastClientPoint_ = {x, y};
            dragging_ = true;
            SetCapture(hwnd());
            clipMgr_->Strategy()->EditClipPictureByEdge(p.x, p.y, tool_, 0);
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
        drag_.Drag(p.x, p.y, image_ ? static_cast<int>(image_->GetWidth()) : 0,
                   image_ ? static_cast<int>(image_->GetHeight()) : 0);
        // Scroll along when the frame is dragged out of the view.
        int cw = 0, ch = 0;
        ClientSize(&cw, &ch);
        const int oldX = scrollX_, oldY = scrollY_;
        if (x > cw)
            scrollX_ += x - cw;
        else if (x < 0)
            scrollX_ += x;
        if (y > ch)
            scrollY_ += y - ch;
        else if (y < 0)
            scrollY_ += y;
        if (oldX != scrollX_ || oldY != scrollY_) {
            UpdateScrollBars();
            SaveZoomAnchor(true);
        }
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
            strategy->EditClipPictureByEdge(p.x, p.y, tool_, 0);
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
        strategy->EditClipPictureByEdge(p.x, p.y, tool_, 1);
        clipMgr_->ComposeClip();
        image_ = clipMgr_->ResultImage();
        RebuildImageCache(&clipRect_);
        InvalidateRect(hwnd(), nullptr, FALSE);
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
            const RECT old = clipRect_;
            clipRect_ = next;
            clipMgr_->SetClipRect(next);
            if (shape_ == ClipShape::Ellipse)
                clipMgr_->ComposeClip();
            image_ = clipMgr_->ResultImage();
            RECT changed;
            UnionRect(&changed, &old, &next);
            InflateRect(&changed, 1, 1);
            RebuildImageCache(&changed);
        }
        InvalidateRect(hwnd(), nullptr, FALSE);
        return;
    }
    if (dragging_ && shape_ == ClipShape::Edge && clipMgr_ && clipMgr_->Strategy() && PtInRect(&clipRect_, p)) {
        CAbstractClipMgr* strategy = clipMgr_->Strategy();
        strategy->EditClipPictureByEdge(p.x, p.y, tool_, 2);
        clipMgr_->ComposeClip();
        image_ = clipMgr_->ResultImage();
        RebuildImageCache(&clipRect_);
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
        cursor = handles::CursorFor(handles::HitTest(
            p.x, p.y, {clipRect_.left, clipRect_.top, clipRect_.right, clipRect_.bottom}, shape_ == ClipShape::Rectangle));
    }
    SetCursor(cursors_[static_cast<int>(cursor)]);
    return true;
}

void CEditChildWnd::OnGesture(WPARAM, LPARAM lParam) {
    GESTUREINFO gi{};
    gi.cbSize = sizeof(gi);
    if (!GetGestureInfo(reinterpret_cast<HGESTUREINFO>(lParam), &gi))
        return;
    if (gi.dwID == GID_ZOOM) {
        const DWORD distance = static_cast<DWORD>(gi.ullArguments);
        if (gi.dwFlags & GF_BEGIN) {
            pinchDistance_ = distance;
        } else if (distance > pinchDistance_ + 1 || distance + 1 <= pinchDistance_) {
            SaveZoomAnchor(false);
            SetZoom(zoom::PinchStep(zoom_, distance > pinchDistance_), 1);
            pinchDistance_ = distance;
            UpdateWindow(hwnd());
        }
    }
    CloseGestureInfoHandle(reinterpret_cast<HGESTUREINFO>(lParam));
}

std::optional<LRESULT> CEditChildWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the back buffer covers everything
    case WM_SIZE:
        OnSize(LOWORD(lParam), HIWORD(lParam));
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
        OnGesture(wParam, lParam);
        return 0;
    case WM_CAPTURECHANGED:
        if (dragging_ && reinterpret_cast<HWND>(lParam) != hwnd() && shape_ != ClipShape::Edge) {
            dragging_ = false;  // capture taken away: the drag is abandoned
            InvalidateRect(hwnd(), nullptr, FALSE);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
