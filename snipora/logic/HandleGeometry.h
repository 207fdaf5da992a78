#pragma once
// The editor's handles on a rectangle or ellipse clip: which handle a pointer hits, and how a
// drag moves the edges. All coordinates are captured-image pixels.
#include "base/ClipGeometry.h"

namespace handles {

enum Handle : int {
    kNone = 0,
    kTop = 1,
    kBottom = 2,
    kLeft = 3,
    kRight = 4,
    kTopLeft = 5,
    kTopRight = 6,
    kBottomLeft = 7,
    kBottomRight = 8,
    kMove = 9,
};

enum class Cursor { Arrow, SizeNWSE, SizeNESW, SizeWE, SizeNS, SizeAll };

// Half the side of the square around a handle point that counts as a hit.
inline constexpr int kHitRadius = 12;
// Corner squares of this size inside the rectangle do not count as "move" (they belong to the
// corner handles, which the ellipse does not have).
inline constexpr int kCornerBand = 7;

// The handle under (x, y): the edge midpoints first (right, left, top, bottom), then, for a
// rectangle only, the corners, then the inside as "move". kNone elsewhere.
Handle HitTest(int x, int y, const ClipRect& r, bool withCorners);
Cursor CursorFor(Handle h);

// The smallest width and height a resize leaves: an edge dropped on the opposite one stops a
// pixel short of it, so the clip never becomes empty.
inline constexpr int kMinSize = 1;

// A handle drag in progress. Drag() moves the active handle's edges to the pointer; an edge
// dragged across the opposite one swaps with it and the active handle becomes its mirror, so
// the rectangle never turns inside out; one dropped on the opposite edge keeps kMinSize. "Move"
// shifts the rectangle by the pointer's motion and stops it flush with the image edges; a
// resize is clamped to the image.
struct HandleDrag {
    ClipRect rect;
    Handle handle = kNone;
    int lastX = 0;
    int lastY = 0;

    void Begin(Handle h, int x, int y) {
        handle = h;
        lastX = x;
        lastY = y;
    }
    void Drag(int x, int y, int imageWidth, int imageHeight);
};

// Left and top at least 0, right and bottom at most the image size.
ClipRect ClampToImage(ClipRect r, int imageWidth, int imageHeight);

}  // namespace handles
