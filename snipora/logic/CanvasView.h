#pragma once
// The edit canvas's view arithmetic, without a window: where image pixels show in the client
// area at a zoom and scroll position, the zoom anchor, the scroll-bar steps, the scroll that
// follows a dragged frame, and the pixels of the view itself (the clip over the background, or
// for an Edge clip over the darkened screen).
#include <cstdint>

#include "base/ClipGeometry.h"
#include "base/PixelView.h"

namespace canvasview {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// What the client area shows: `content` (image pixels) scaled by `zoom` and scrolled by
// (scrollX, scrollY) zoomed pixels. Content narrower (lower) than the client area is centred
// in it and does not scroll in that direction.
struct View {
    ClipRect content;
    float zoom = 1.0f;
    int clientWidth = 0;
    int clientHeight = 0;
    int scrollX = 0;
    int scrollY = 0;

    // The content's size in client pixels: the nearest integers to width × zoom, height × zoom.
    int ZoomedWidth() const;
    int ZoomedHeight() const;
    // Half the free space where the zoomed content is smaller than the client area, else 0.
    int OffsetX() const;
    int OffsetY() const;
    // The client point of image pixel (x, y)'s top-left corner.
    Point ImageToClient(int x, int y) const;
    // The image pixel under client point (px, py): the zoomed position divided by the zoom and
    // rounded down, so points left of or above the content give pixels outside it.
    Point ClientToImage(int px, int py) const;
    // The largest scroll positions: zoomed size less the client size, at least 0.
    int MaxScrollX() const;
    int MaxScrollY() const;
    void ClampScroll();
    // The image pixels the client area shows, within the content (empty when none).
    ClipRect VisibleImageRect() const;
};

// Where the clip's centre lies in the client area: the place a zoom keeps it at.
struct Anchor {
    int x = 0;
    int y = 0;
    friend bool operator==(const Anchor&, const Anchor&) = default;
};

// Records the clip centre's place. After a scroll (`afterScroll`) it is recorded at every
// zoom; before a zoom change it is recorded only at 100 %, so that a run of zoom steps keeps
// the place the user chose even where an edge of the content stopped a step short of it.
void SaveZoomAnchor(Anchor& anchor, const View& view, const ClipRect& clip, bool afterScroll);
// The scroll position that puts the clip's centre at the anchor, clamped to the content.
void ScrollToAnchor(View& view, const ClipRect& clip, const Anchor& anchor);

// Scroll-bar commands: line and page steps move 10 pixels; track goes to the track position;
// top and bottom to the ends. The result lies in 0 … maxScroll.
enum class ScrollCommand { LineUp, LineDown, PageUp, PageDown, Track, Top, Bottom };
inline constexpr int kScrollStep = 10;
int ScrollBarStep(ScrollCommand command, int position, int maxScroll, int trackPosition);

// During a handle drag, after the frame moved to `frame` (image pixels) with the pointer going
// from `previous` to `pointer` (image pixels): where the frame's right (bottom) edge lies
// beyond the visible part and the pointer moves right (down), the view scrolls until that edge
// is at the view's edge; likewise the left (top) edge and a pointer moving left (up).
void AutoScrollToRect(View& view, const ClipRect& frame, Point previous, Point pointer);

// Edge view: whether the pixel at (dx, dy) from the top-left corner of the clip's view
// rectangle lies in a dark square of the checkerboard: rows of 10 view pixels; in the first
// row the squares start at the left edge, in the second 10 pixels to the right, one square
// every 20 pixels.
inline constexpr int kCheckerSquare = 10;
bool CheckerDark(int dx, int dy);

// The view's pixels: every client pixel of `target` inside the visible content shows the
// image pixel ClientToImage gives (nearest neighbour), laid over `background`; for an Edge
// view over the captured screen's pixel instead, darkened by `checkerAlpha` where the
// checkerboard of the clip's view rectangle has a dark square. Pixels outside the content
// are left as they are. `image` and `screen` hold the image pixels of `area` (their (0, 0) is
// the area's top-left corner); client pixels whose image pixel lies outside `area` are left
// as they are too. Straight ARGB in, opaque out.
struct ViewSource {
    PixelView image;
    PixelView screen;  // Edge views only; empty otherwise
    ClipRect area;
    ClipRect clip;  // Edge: the rectangle the checkerboard covers, image pixels
    uint32_t background = 0xFFFCFCFC;
    uint8_t checkerAlpha = 96;
};
void RenderView(const PixelView& target, const View& view, const ViewSource& source);

// The rectangle shape's frame: a line 2 pixels wide centred on each edge of the view rectangle
// from corner `a` to corner `b` (the columns a.x − 1, a.x, b.x − 1 and b.x, and the rows
// alike), in the opaque `colour`, clipped to `target`.
inline constexpr int kFrameWidth = 2;
void DrawFrame(const PixelView& target, Point a, Point b, uint32_t colour);

// Straight ARGB `top` over the opaque colour `base`.
uint32_t Over(uint32_t top, uint32_t base);
// The opaque colour `c` under black of alpha `alpha`.
uint32_t Darken(uint32_t c, uint32_t alpha);

}  // namespace canvasview
