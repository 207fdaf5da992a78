// The three simple shapes and the punching they share.
#include <algorithm>

#include "base/ClipGeometry.h"
#include "framework/LockedBits.h"
#include "snipora/capture/EllipseClip.h"
#include "snipora/capture/FreeClip.h"
#include "snipora/capture/RectangleClip.h"

namespace {

ClipRect ToClip(const RECT& r) {
    return ClipRect{r.left, r.top, r.right, r.bottom};
}

RECT NormalizedRect(const RECT& r) {
    const ClipRect n = Normalized(ToClip(r));
    return RECT{n.left, n.top, n.right, n.bottom};
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool HasArea(const RECT& r) {
    return r.right - r.left > 0 && r.bottom - r.top > 0;
}

void PunchBounds(Gdiplus::Bitmap* mask, const RECT& bounds) {
    // Only the bounding rectangle (edges included) is read and written back.
    const ClipRect r = ToClip(bounds);
    const Gdiplus::Rect area(r.left, r.top, r.Width() + 1, r.Height() + 1);
    LockedBits bits(mask, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &area);
    if (!bits)
        return;
    const int x0 = std::max(r.left, 0), y0 = std::max(r.top, 0);
    PunchHole(bits.view(), ClipRect{r.left - x0, r.top - y0, r.right - x0, r.bottom - y0});
}

}  // namespace

void PunchEllipse(Gdiplus::Bitmap* mask, const RECT& rect) {
    if (!mask)
        return;
    {
        Gdiplus::Graphics graphics(mask);
        Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
        graphics.FillEllipse(&white, static_cast<INT>(rect.left), static_cast<INT>(rect.top),
                             static_cast<INT>(rect.right - rect.left), static_cast<INT>(rect.bottom - rect.top));
    }
    PunchBounds(mask, rect);
}

void PunchPolygon(Gdiplus::Bitmap* mask, const POINT* points, int count, const RECT& bounds) {
    if (!mask || count <= 0)
        return;
    {
        std::vector<Gdiplus::Point> polygon(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            polygon[static_cast<size_t>(i)] = Gdiplus::Point(points[i].x, points[i].y);
        Gdiplus::Graphics graphics(mask);
        Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
        graphics.FillPolygon(&white, polygon.data(), count, Gdiplus::FillModeAlternate);
    }
    PunchBounds(mask, bounds);
}

// Rectangle

void CRectangleClip::DrawPreview(Gdiplus::Bitmap*& target, Gdiplus::Bitmap* source, int x, int y) {
    rect_.right = x;
    rect_.bottom = y;
    if (!target || !source)
        return;
    const RECT n = NormalizedRect(rect_);
    Gdiplus::Graphics graphics(target);
    graphics.DrawImage(source, Gdiplus::Rect(n.left, n.top, n.right - n.left, n.bottom - n.top), n.left, n.top,
                       n.right - n.left, n.bottom - n.top, Gdiplus::UnitPixel);
}

void CRectangleClip::OnButtonDown(int x, int y) {
    rect_ = RECT{x, y, x, y};
}

void CRectangleClip::OnButtonUp(int x, int y) {
    rect_.right = x;
    rect_.bottom = y;
    rect_ = NormalizedRect(rect_);
}

void CRectangleClip::ApplyRectToResult(Gdiplus::Bitmap*& result, Gdiplus::Bitmap* screenshot, const RECT& rect) {
    saved_ = rect_;
    rect_ = rect;
    if (!result || !screenshot)
        return;
    Gdiplus::Graphics graphics(result);
    graphics.DrawImage(screenshot, Gdiplus::Rect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                       rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, Gdiplus::UnitPixel);
}

bool CRectangleClip::IsClipReady() {
    return HasArea(rect_);
}

bool CRectangleClip::HasChanged() {
    return !SameRect(rect_, saved_);
}

// Ellipse

void CEllipseClip::OnDrag(Gdiplus::Bitmap*& bitmap, int x, int y) {
    rect_.right = x;
    rect_.bottom = y;
    PunchEllipse(bitmap, NormalizedRect(rect_));
}

void CEllipseClip::OnButtonDown(int x, int y) {
    rect_ = RECT{x, y, x, y};
}

void CEllipseClip::OnButtonUp(int x, int y) {
    rect_.right = x;
    rect_.bottom = y;
    rect_ = NormalizedRect(rect_);
}

void CEllipseClip::ApplyRectToMask(Gdiplus::Bitmap*& mask, const RECT& rect) {
    saved_ = rect_;
    rect_ = rect;
    PunchEllipse(mask, rect);
}

bool CEllipseClip::IsClipReady() {
    return HasArea(rect_);
}

bool CEllipseClip::HasChanged() {
    return !SameRect(rect_, saved_);
}

// Free form

void CFreeClip::Widen(int x, int y) {
    minX_ = std::min(minX_, x);
    minY_ = std::min(minY_, y);
    maxX_ = std::max(maxX_, x);
    maxY_ = std::max(maxY_, y);
}

void CFreeClip::OnButtonDown(int x, int y) {
    rect_ = RECT{x, y, x, y};
    minX_ = maxX_ = x;
    minY_ = maxY_ = y;
    points_.assign(1, POINT{x, y});
}

void CFreeClip::OnDrag(Gdiplus::Bitmap*& bitmap, int x, int y) {
    points_.push_back(POINT{x, y});
    Widen(x, y);
    mask_ = &bitmap;
}

void CFreeClip::OnButtonUp(int x, int y) {
    points_.push_back(POINT{x, y});
    Widen(x, y);
    rect_ = RECT{minX_, minY_, maxX_, maxY_};
    if (points_.empty() || !mask_)
        return;
    PunchPolygon(*mask_, points_.data(), static_cast<int>(points_.size()), rect_);
}

bool CFreeClip::IsClipReady() {
    return HasArea(rect_);
}
