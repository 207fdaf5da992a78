// The three simple shapes and the punching they share.
#include <algorithm>

#include "base/ClipGeometry.h"
#include "snipora/capture/EllipseClip.h"
#include "snipora/capture/FreeClip.h"
#include "snipora/capture/RectangleClip.h"

namespace {

ClipRect ToClip(const RECT& r) {
    return ClipRect{r.left, r.top, r.right, r.bottom};
}

// A drag up and left leaves the press corner at right and bottom: a press at (50, 40) moved to
// (10, 20) is held as {50, 40, 10, 20} and comes out as {10, 20, 50, 40}.
RECT NormalizedRect(const RECT& r) {
    const ClipRect n = Normalized(ToClip(r));
    return RECT{n.left, n.top, n.right, n.bottom};
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Zero and negative extents both fail, so a click without a move is no clip, nor is a rectangle
// still reversed by a drag up or left.
bool HasArea(const RECT& r) {
    return r.right - r.left > 0 && r.bottom - r.top > 0;
}

// The screenshot's part of the half-open rectangle, opaque, into `target` at the same place:
// the pixels drawing it with GDI+ would give, without the drawing.
void CopyScreenshotPart(const ClipImages& images, const DibSurface& target, const RECT& rect) {
    // The screenshot pointer is null while no clip is prepared, and either image may be empty;
    // nothing is copied then.
    if (images.screenshot && *images.screenshot && target)
        CopyOpaque(target.View(), images.screenshot->View(), ToClip(rect));
}

}  // namespace

// GDI+ draws straight into the mask's pixels (a bitmap over its DIB section), so the punch
// reads and writes them directly once the drawing is done.
void PunchEllipse(DibSurface& mask, const RECT& rect) {
    if (!mask.Bitmap())
        return;
    {
        // The inner block destroys the Graphics before PunchHole touches the pixels, so no GDI+
        // drawing is still pending. Smoothing stays at its default, off: blended edge pixels would
        // not be opaque white and would not become holes.
        Gdiplus::Graphics graphics(mask.Bitmap());
        Gdiplus::SolidBrush white{Gdiplus::Color(kOpaqueWhite)};
        graphics.FillEllipse(&white, static_cast<INT>(rect.left), static_cast<INT>(rect.top),
                             static_cast<INT>(rect.right - rect.left), static_cast<INT>(rect.bottom - rect.top));
    }
    PunchHole(mask.View(), ToClip(rect));
}

void PunchPolygon(DibSurface& mask, const POINT* points, int count, const RECT& bounds) {
    if (!mask.Bitmap() || count <= 0)
        return;
    {
        std::vector<Gdiplus::Point> polygon(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            polygon[static_cast<size_t>(i)] = Gdiplus::Point(points[i].x, points[i].y);
        Gdiplus::Graphics graphics(mask.Bitmap());
        Gdiplus::SolidBrush white{Gdiplus::Color(kOpaqueWhite)};
        // GDI+ joins the last point to the first. Where the lasso crosses itself, areas enclosed
        // twice stay unfilled and keep the mask colour.
        graphics.FillPolygon(&white, polygon.data(), count, Gdiplus::FillModeAlternate);
    }
    PunchHole(mask.View(), ToClip(bounds));
}

// Rectangle

void CRectangleClip::DrawPreview(int x, int y) {
    rect_.right = x;
    rect_.bottom = y;
    // Only a normalized copy is used: rect_ keeps the press corner in left and top, so the pointer
    // can cross that corner and come back. Track restores the masked picture first, which wipes
    // the previous preview.
    CopyScreenshotPart(images_, images_.work, NormalizedRect(rect_));
}

void CRectangleClip::OnButtonDown(int x, int y) {
    rect_ = RECT{x, y, x, y};
}

void CRectangleClip::OnButtonUp(int x, int y) {
    rect_.right = x;
    rect_.bottom = y;
    rect_ = NormalizedRect(rect_);
}

void CRectangleClip::ApplyRectToResult(const RECT& rect) {
    // The rectangle being replaced becomes the reference for HasChanged, so applying the same one
    // twice in a row reports no change.
    saved_ = rect_;
    rect_ = rect;
    CopyScreenshotPart(images_, images_.result, rect);
}

bool CRectangleClip::IsClipReady() {
    return HasArea(rect_);
}

bool CRectangleClip::HasChanged() {
    return !SameRect(rect_, saved_);
}

// Ellipse

void CEllipseClip::OnDrag(int x, int y) {
    rect_.right = x;
    rect_.bottom = y;
    // FillEllipse takes a width and a height, which would be negative for a drag up or left
    // without the normalized copy.
    PunchEllipse(images_.mask, NormalizedRect(rect_));
}

void CEllipseClip::OnButtonDown(int x, int y) {
    rect_ = RECT{x, y, x, y};
}

void CEllipseClip::OnButtonUp(int x, int y) {
    rect_.right = x;
    rect_.bottom = y;
    rect_ = NormalizedRect(rect_);
}

void CEllipseClip::ApplyRectToMask(const RECT& rect) {
    saved_ = rect_;
    rect_ = rect;
    // SetClipRect refills the mask just before this call, so holes from earlier rectangles are
    // gone.
    PunchEllipse(images_.mask, rect);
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
    // The extents start at the press point; left at zero, the minimums would stretch the bounds to
    // the screen's corner.
    minX_ = maxX_ = x;
    minY_ = maxY_ = y;
    points_.assign(1, POINT{x, y});
}

void CFreeClip::OnDrag(int x, int y) {
    points_.push_back(POINT{x, y});
    Widen(x, y);
}

void CFreeClip::OnButtonUp(int x, int y) {
    points_.push_back(POINT{x, y});
    Widen(x, y);
    // Right and bottom are exclusive: points from x 10 to x 30 give a rectangle 20 wide.
    rect_ = RECT{minX_, minY_, maxX_, maxY_};
    if (points_.empty())
        return;
    PunchPolygon(images_.mask, points_.data(), static_cast<int>(points_.size()), rect_);
}

bool CFreeClip::IsClipReady() {
    // A straight horizontal or vertical lasso has no area and gives no clip.
    return HasArea(rect_);
}
