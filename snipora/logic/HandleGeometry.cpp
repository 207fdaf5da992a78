/*
 * Finds the handle under a pointer and carries out drags on the clip rectangle. HitTest picks the
 * handle, and HandleDrag::Drag, once Begin has stored that handle and the start point, updates the
 * rectangle for each pointer position. A move works from the difference to the last position,
 * while a resize sets edges straight to the pointer. When a resize crosses the opposite edge, the
 * handle itself changes, so later calls go on with the mirrored one.
 */
#include "snipora/logic/HandleGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace handles {

namespace {

bool Near(int x, int y, int px, int py) {
    return std::abs(x - px) <= kHitRadius && std::abs(y - py) <= kHitRadius;
}

bool Inside(int x, int y, const ClipRect& r) {
    if (x < r.left || x > r.right || y < r.top || y > r.bottom)
        return false;
    // With edges at 0 and 100 the bands are x below 7 and x above 93. A point is refused only when
    // it lies in both a column and a row band, that is, in a corner square.
    const bool inCornerColumn = x < r.left + kCornerBand || x > r.right - kCornerBand;
    const bool inCornerRow = y < r.top + kCornerBand || y > r.bottom - kCornerBand;
    return !(inCornerColumn && inCornerRow);
}

Handle MirrorHorizontally(Handle h) {
    switch (h) {
    case kLeft: return kRight;
    case kRight: return kLeft;
    case kTopLeft: return kTopRight;
    case kTopRight: return kTopLeft;
    case kBottomLeft: return kBottomRight;
    case kBottomRight: return kBottomLeft;
    default: return h;
    }
}

Handle MirrorVertically(Handle h) {
    switch (h) {
    case kTop: return kBottom;
    case kBottom: return kTop;
    case kTopLeft: return kBottomLeft;
    case kBottomLeft: return kTopLeft;
    case kTopRight: return kBottomRight;
    case kBottomRight: return kTopRight;
    default: return h;
    }
}

bool MovesLeft(Handle h) { return h == kLeft || h == kTopLeft || h == kBottomLeft; }
bool MovesRight(Handle h) { return h == kRight || h == kTopRight || h == kBottomRight; }
bool MovesTop(Handle h) { return h == kTop || h == kTopLeft || h == kTopRight; }
bool MovesBottom(Handle h) { return h == kBottom || h == kBottomLeft || h == kBottomRight; }

}  // namespace

Handle HitTest(int x, int y, const ClipRect& r, bool withCorners) {
    const int mx = r.left + (r.right - r.left) / 2;
    const int my = r.top + (r.bottom - r.top) / 2;
    // The order decides where the squares overlap: in a 20 by 20 rectangle the centre is 10 pixels
    // from the right midpoint, within kHitRadius, and so counts as kRight rather than kMove.
    if (Near(x, y, r.right, my))
        return kRight;
    if (Near(x, y, r.left, my))
        return kLeft;
    if (Near(x, y, mx, r.top))
        return kTop;
    if (Near(x, y, mx, r.bottom))
        return kBottom;
    if (withCorners) {
        if (Near(x, y, r.left, r.top))
            return kTopLeft;
        if (Near(x, y, r.right, r.top))
            return kTopRight;
        if (Near(x, y, r.left, r.bottom))
            return kBottomLeft;
        if (Near(x, y, r.right, r.bottom))
            return kBottomRight;
    }
    return Inside(x, y, r) ? kMove : kNone;
}

// Opposite handles share a cursor, but a corner mirrored along one axis does not keep its own:
// kTopLeft turned into kTopRight goes from SizeNWSE to SizeNESW.
Cursor CursorFor(Handle h) {
    switch (h) {
    case kTop:
    case kBottom: return Cursor::SizeNS;
    case kLeft:
    case kRight: return Cursor::SizeWE;
    case kTopLeft:
    case kBottomRight: return Cursor::SizeNWSE;
    case kTopRight:
    case kBottomLeft: return Cursor::SizeNESW;
    case kMove: return Cursor::SizeAll;
    default: return Cursor::Arrow;
    }
}

// Cuts each edge on its own and does not shift the rectangle, so its size can shrink.
ClipRect ClampToImage(ClipRect r, int imageWidth, int imageHeight) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, imageWidth);
    r.bottom = std::min(r.bottom, imageHeight);
    return r;
}

void HandleDrag::Drag(int x, int y, int imageWidth, int imageHeight) {
    if (handle == kNone)
        return;
    if (handle == kMove) {
        const int w = rect.Width();
        const int h = rect.Height();
        int left = rect.left + (x - lastX);
        int top = rect.top + (y - lastY);
        // The outer max wins when the rectangle is wider than the image, leaving it at 0.
        // Otherwise, at width 30 in a 100-pixel image, a left of 80 becomes 70 and the right edge
        // lands on 100.
        left = std::max(0, std::min(left, imageWidth - w));
        top = std::max(0, std::min(top, imageHeight - h));
        rect = {left, top, left + w, top + h};
    } else {
        // The pointer is kept inside the image first, so an edge can cross the opposite one
        // only at a place the rectangle may occupy.
        x = std::max(0, std::min(x, imageWidth));
        y = std::max(0, std::min(y, imageHeight));
        if (MovesLeft(handle)) {
            // Dragging the left edge of 20..50 to 60 gives 50..60 and the handle becomes kRight.
            // At exactly 50 nothing is swapped and the left edge stops at 49.
            if (x > rect.right) {
                rect.left = rect.right;
                rect.right = x;
                handle = MirrorHorizontally(handle);
            } else {
                rect.left = std::min(x, rect.right - kMinSize);
            }
        } else if (MovesRight(handle)) {
            if (x < rect.left) {
                rect.right = rect.left;
                rect.left = x;
                handle = MirrorHorizontally(handle);
            } else {
                rect.right = std::max(x, rect.left + kMinSize);
            }
        }
        // Tests the handle as the horizontal step left it. Mirroring sideways keeps the top or
        // bottom half, so a corner dragged across both edges ends as the diagonally opposite one.
        if (MovesTop(handle)) {
            if (y > rect.bottom) {
                rect.top = rect.bottom;
                rect.bottom = y;
                handle = MirrorVertically(handle);
            } else {
                rect.top = std::min(y, rect.bottom - kMinSize);
            }
        } else if (MovesBottom(handle)) {
            if (y < rect.top) {
                rect.bottom = rect.top;
                rect.top = y;
                handle = MirrorVertically(handle);
            } else {
                rect.bottom = std::max(y, rect.top + kMinSize);
            }
        }
        // The pointer is already inside the image; this cuts the edges that the drag did not set.
        rect = ClampToImage(rect, imageWidth, imageHeight);
    }
    // Only a move reads these back, as the point from which the next shift is measured.
    lastX = x;
    lastY = y;
}

}  // namespace handles
