/*
 * Computes window and canvas rectangles for a work area. FitToScreen picks a rectangle by
 * orientation, falls back to a default when the width does not fit and trims the height, then
 * hands the result to KeepInside, which moves a rectangle but never resizes it.
 */
#include "snipora/logic/EditGeometry.h"

#include <algorithm>

namespace editgeom {

ClipRect DefaultWindowRect(const LayoutBox& c, int frameWidth, int frameHeight, const ClipRect& workArea) {
    ClipRect r;
    r.left = c.x;
    r.top = c.y;
    r.right = r.left + c.w + frameWidth;
    // Only the height is capped: content 900 plus frame 40 in a work area 800 high gives 800.
    r.bottom = r.top + std::min(c.h + frameHeight, workArea.Height());
    return r;
}

ClipRect CanvasRect(const LayoutBox& c, int frameHeight, const ClipRect& workArea) {
    int height = c.h;
    // With y 50, height 900, frame 40 and a work area 800 high, the canvas gets 800 - 40 - 50 =
    // 710.
    if (c.y + c.h + frameHeight > workArea.Height())
        height = workArea.Height() - frameHeight - c.y;
    return {c.x, c.y, c.x + c.w, c.y + height};
}

ClipRect KeepInside(ClipRect r, const ClipRect& workArea) {
    int dx = 0, dy = 0;
    if (r.right > workArea.right)
        dx = workArea.right - r.right;
    // The left edge is tested after the right-hand shift and replaces it, so it wins when the
    // rectangle is too wide: 20 to 150 in 0 to 100 ends at 0 to 130.
    if (r.left + dx < workArea.left)
        dx = workArea.left - r.left;
    if (r.bottom > workArea.bottom)
        dy = workArea.bottom - r.bottom;
    if (r.top + dy < workArea.top)
        dy = workArea.top - r.top;
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

FitResult FitToScreen(const FitInput& in) {
    FitResult out;
    out.narrowInLandscape = in.narrowInLandscape;
    // A square screen counts as portrait.
    const bool landscape = in.screenWidth > in.screenHeight;
    const int width = in.workArea.Width();
    ClipRect r;
    if (!landscape) {
        r = in.portraitRect;
        if (r.Width() > width) {
            out.centerNeeded = true;
            r = in.defaultPortraitRect;
        }
    } else {
        r = in.landscapeRect;
        if (r.Width() > width) {
            out.centerNeeded = true;
            if (in.defaultLandscapeRect.Width() > width) {
                out.narrowInLandscape = true;
                r = in.defaultPortraitRect;
            } else {
                out.narrowInLandscape = false;
                r = in.defaultLandscapeRect;
            }
        } else if (in.narrowInLandscape && in.defaultLandscapeRect.Width() <= width) {
            // The wide default fits again, so it replaces the stored rectangle even though that
            // one fits too.
            out.narrowInLandscape = false;
            out.centerNeeded = true;
            r = in.defaultLandscapeRect;
        }
    }
    if (r.Height() > in.workArea.Height()) {
        out.centerNeeded = true;
        // Cut at the work area's bottom; a top edge below it would leave nothing to show.
        if (r.top < in.workArea.top || r.top >= in.workArea.bottom)
            r.top = in.workArea.top;
        r.bottom = in.workArea.bottom;
    }
    out.rect = KeepInside(r, in.workArea);
    return out;
}

}  // namespace editgeom
