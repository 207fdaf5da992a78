/*
 * Converts between image pixels, zoomed pixels and client pixels, and paints from the same
 * conversions. A position is taken relative to the content's corner, multiplied by the zoom, then
 * shifted by scroll and centring offset; ClientToImage undoes this. SaveZoomAnchor has to see the
 * view before its zoom changes and ScrollToAnchor after, because both work from the current zoom
 * and offset. RenderView asks ClientToImage about each candidate column and row, so painting and
 * hit positions agree, and it blends through Darken and Over.
 */
#include "snipora/logic/CanvasView.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace canvasview {

namespace {

// Rounds towards minus infinity for a positive b: with b = 10, -1 gives -1 and -11 gives -2. Plain
// division would give 0 for everything from -9 to 9, a double-width checker square around the
// origin.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Half the spare room, fraction dropped: client 101 and length 50 at zoom 1 leave 51, so 25. The
// unrounded zoomed length is compared, so wherever an offset exists MaxScrollX or MaxScrollY is 0.
int ZoomedOffset(int client, int length, float zoom) {
    const float zoomed = length * zoom;
    return zoomed < client ? static_cast<int>((client - zoomed) * 0.5f) : 0;
}

// The clip's centre relative to the content, in image pixels.
double CentreX(const View& v, const ClipRect& clip) {
    return (clip.left + clip.right) / 2.0 - v.content.left;
}
double CentreY(const View& v, const ClipRect& clip) {
    return (clip.top + clip.bottom) / 2.0 - v.content.top;
}

}  // namespace

int View::ZoomedWidth() const {
    return static_cast<int>(std::lround(content.Width() * zoom));
}

int View::ZoomedHeight() const {
    return static_cast<int>(std::lround(content.Height() * zoom));
}

int View::OffsetX() const {
    return ZoomedOffset(clientWidth, content.Width(), zoom);
}

int View::OffsetY() const {
    return ZoomedOffset(clientHeight, content.Height(), zoom);
}

// The zoomed position is rounded before the whole-number scroll and offset are applied, so
// scrolling moves every boundary by exactly the same number of pixels.
Point View::ImageToClient(int x, int y) const {
    return Point{static_cast<int>(std::lround((x - content.left) * zoom)) - scrollX + OffsetX(),
                 static_cast<int>(std::lround((y - content.top) * zoom)) - scrollY + OffsetY()};
}

// Needs a non-zero zoom. A cast alone would round towards zero and map points just left of the
// content onto its first column.
Point View::ClientToImage(int px, int py) const {
    return Point{content.left + static_cast<int>(std::floor((scrollX + px - OffsetX()) / zoom)),
                 content.top + static_cast<int>(std::floor((scrollY + py - OffsetY()) / zoom))};
}

int View::MaxScrollX() const {
    return std::max(0, ZoomedWidth() - clientWidth);
}

int View::MaxScrollY() const {
    return std::max(0, ZoomedHeight() - clientHeight);
}

// Needed after any change of zoom, client size or content; a direction that fits entirely goes
// back to 0.
void View::ClampScroll() {
    scrollX = std::clamp(scrollX, 0, MaxScrollX());
    scrollY = std::clamp(scrollY, 0, MaxScrollY());
}

ClipRect View::VisibleImageRect() const {
    if (clientWidth <= 0 || clientHeight <= 0 || zoom <= 0)
        return {};
    // The last client pixel is converted and 1 added, since right and bottom are exclusive.
    const Point first = ClientToImage(0, 0), last = ClientToImage(clientWidth - 1, clientHeight - 1);
    ClipRect r{std::max(first.x, content.left), std::max(first.y, content.top), std::min(last.x + 1, content.right),
               std::min(last.y + 1, content.bottom)};
    if (r.right <= r.left || r.bottom <= r.top)
        return {};
    return r;
}

void SaveZoomAnchor(Anchor& anchor, const View& view, const ClipRect& clip, bool afterScroll) {
    // Within 0.001 of 1 counts as 100 %; at other zooms the earlier anchor survives.
    if (!afterScroll && std::fabs(view.zoom - 1.0f) >= 0.001f)
        return;
    anchor.x = static_cast<int>(std::lround(CentreX(view, clip) * view.zoom + view.OffsetX() - view.scrollX));
    anchor.y = static_cast<int>(std::lround(CentreY(view, clip) * view.zoom + view.OffsetY() - view.scrollY));
}

// Solves SaveZoomAnchor's equation for the scroll position: a centre 100 pixels into the content
// at zoom 2 with no offset and anchor 150 gives scroll 50.
void ScrollToAnchor(View& view, const ClipRect& clip, const Anchor& anchor) {
    view.scrollX = static_cast<int>(std::lround(CentreX(view, clip) * view.zoom + view.OffsetX() - anchor.x));
    view.scrollY = static_cast<int>(std::lround(CentreY(view, clip) * view.zoom + view.OffsetY() - anchor.y));
    view.ClampScroll();
}

int ScrollBarStep(ScrollCommand command, int position, int maxScroll, int trackPosition) {
    switch (command) {
    case ScrollCommand::LineUp:
    case ScrollCommand::PageUp: position -= kScrollStep; break;
    case ScrollCommand::LineDown:
    case ScrollCommand::PageDown: position += kScrollStep; break;
    case ScrollCommand::Track: position = trackPosition; break;
    case ScrollCommand::Top: position = 0; break;
    case ScrollCommand::Bottom: position = maxScroll; break;
    }
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    // Position 95 with a maximum of 100 ends at 100 after a line down, not 105.
    return std::clamp(position, 0, std::max(maxScroll, 0));
}

// Edges are compared in zoomed content pixels, the unit of scrollX and scrollY. The pointer's
// direction picks the edge, so a frame larger than the view does not jump between its two sides.
void AutoScrollToRect(View& view, const ClipRect& frame, Point previous, Point pointer) {
    const int left = static_cast<int>(std::lround((frame.left - view.content.left) * view.zoom));
    const int right = static_cast<int>(std::lround((frame.right - view.content.left) * view.zoom));
    const int top = static_cast<int>(std::lround((frame.top - view.content.top) * view.zoom));
    const int bottom = static_cast<int>(std::lround((frame.bottom - view.content.top) * view.zoom));
    if (pointer.x > previous.x && right > view.scrollX + view.clientWidth)
        view.scrollX = right - view.clientWidth;
    else if (pointer.x < previous.x && left < view.scrollX)
        view.scrollX = left;
    if (pointer.y > previous.y && bottom > view.scrollY + view.clientHeight)
        view.scrollY = bottom - view.clientHeight;
    else if (pointer.y < previous.y && top < view.scrollY)
        view.scrollY = top;
    view.ClampScroll();
}

// Squares with an even index sum are dark: (5, 5) and (15, 15) are, (15, 5) is not. Testing
// against 0 also works for negative sums, whose odd remainder is -1.
bool CheckerDark(int dx, int dy) {
    return (FloorDiv(dx, kCheckerSquare) + FloorDiv(dy, kCheckerSquare)) % 2 == 0;
}

uint32_t Over(uint32_t top, uint32_t base) {
    const uint32_t a = top >> 24;
    if (a == 255)
        return top;
    if (a == 0)
        return base | 0xFF000000u;
    // Adding 127 rounds to nearest: 255 over 0 at alpha 128 gives 128.
    auto mix = [a](uint32_t t, uint32_t b) { return (t * a + b * (255 - a) + 127) / 255; };
    return 0xFF000000u | mix(top >> 16 & 0xFF, base >> 16 & 0xFF) << 16 | mix(top >> 8 & 0xFF, base >> 8 & 0xFF) << 8 |
           mix(top & 0xFF, base & 0xFF);
}

// Expects alpha in 0 … 255, as the unsigned subtraction would wrap above that. A channel of 200
// under alpha 96 becomes 125.
uint32_t Darken(uint32_t c, uint32_t alpha) {
    auto d = [alpha](uint32_t v) { return (v * (255 - alpha) + 127) / 255; };
    return 0xFF000000u | d(c >> 16 & 0xFF) << 16 | d(c >> 8 & 0xFF) << 8 | d(c & 0xFF);
}

// Corner `a` is the upper left one. The ranges are half-open: a.x = 10 covers columns 9 and 10.
void DrawFrame(const PixelView& target, Point a, Point b, uint32_t colour) {
    auto fill = [&](int left, int top, int right, int bottom) {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, target.width);
        bottom = std::min(bottom, target.height);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                target.at(x, y) = colour;
    };
    const int half = kFrameWidth / 2;
    fill(a.x - half, a.y - half, b.x + half, a.y + half);  // top, corners included
    fill(a.x - half, b.y - half, b.x + half, b.y + half);  // bottom
    fill(a.x - half, a.y + half, a.x + half, b.y - half);  // left, between them
    fill(b.x - half, a.y + half, b.x + half, b.y - half);  // right
}

void RenderView(const PixelView& target, const View& view, const ViewSource& source) {
    if (!target || !source.image)
        return;
    // Cutting to the area here keeps the later reads of image and screen inside their buffers.
    ClipRect visible = view.VisibleImageRect();
    visible = {std::max(visible.left, source.area.left), std::max(visible.top, source.area.top),
               std::min(visible.right, source.area.right), std::min(visible.bottom, source.area.bottom)};
    if (visible.right <= visible.left || visible.bottom <= visible.top)
        return;
    const int width = std::min(target.width, view.clientWidth), height = std::min(target.height, view.clientHeight);
    // The client columns and rows that show image pixels, with the pixel each one shows; the
    // rounding of ImageToClient may put a boundary one pixel either way, so one more is tried.
    const Point from = view.ImageToClient(visible.left, visible.top);
    const Point to = view.ImageToClient(visible.right, visible.bottom);
    // At zoom 3.3, pixel 1 starts at client 3 by ImageToClient, yet ClientToImage(3) still gives
    // pixel 0.
    const int x0 = std::max(from.x - 1, 0), x1 = std::min(to.x + 1, width);
    const int y0 = std::max(from.y - 1, 0), y1 = std::min(to.y + 1, height);
    if (x1 <= x0 || y1 <= y0)
        return;
    // The x mapping is the same in every row, so it is computed once.
    std::vector<int> columns;  // image x relative to the area, or -1
    columns.reserve(static_cast<size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x) {
        const int ix = view.ClientToImage(x, 0).x;
        columns.push_back(ix >= visible.left && ix < visible.right ? ix - source.area.left : -1);
    }
    const bool edge = static_cast<bool>(source.screen);
    // Measuring the checkerboard from the clip's client position makes it scroll with the image
    // while its squares keep their size at any zoom.
    const Point clipOrigin = view.ImageToClient(source.clip.left, source.clip.top);
    for (int y = y0; y < y1; ++y) {
        const int iy = view.ClientToImage(0, y).y;
        if (iy < visible.top || iy >= visible.bottom)
            continue;
        const uint32_t* image = &source.image.at(0, iy - source.area.top);
        const uint32_t* screen = edge ? &source.screen.at(0, iy - source.area.top) : nullptr;
        const bool clipRow = iy >= source.clip.top && iy < source.clip.bottom;
        uint32_t* out = &target.at(0, y);
        for (int x = x0; x < x1; ++x) {
            const int column = columns[static_cast<size_t>(x - x0)];
            if (column < 0)
                continue;
            uint32_t base = source.background;
            if (edge) {
                // Over expects an opaque base, so the captured pixel's own alpha is overridden.
                base = screen[column] | 0xFF000000u;
                const int ix = column + source.area.left;
                if (clipRow && ix >= source.clip.left && ix < source.clip.right &&
                    CheckerDark(x - clipOrigin.x, y - clipOrigin.y))
                    base = Darken(base, source.checkerAlpha);
            }
            out[x] = Over(image[column], base);
        }
    }
}

}  // namespace canvasview
