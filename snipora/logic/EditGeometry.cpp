#include "snipora/logic/EditGeometry.h"

namespace editgeom {

ClipRect DefaultWindowRect(const LayoutBox& c, int frameWidth, int frameHeight, int screenHeight,
                           int taskbarHeight) {
    ClipRect r;
    r.left = c.x;
    r.top = c.y;
    r.right = r.left + c.w + frameWidth;
    const int height = c.h + frameHeight > screenHeight ? screenHeight - taskbarHeight : c.h + frameHeight;
    r.bottom = r.top + height;
    return r;
}

ClipRect CanvasRect(const LayoutBox& c, int frameHeight, int screenHeight, int taskbarHeight) {
    int height = c.h;
    if (c.y + c.h + frameHeight > screenHeight)
        height = screenHeight - frameHeight - c.y - taskbarHeight;
    return {c.x, c.y, c.x + c.w, c.y + height};
}

FitResult FitToScreen(const FitInput& in) {
    FitResult out;
    out.narrowInLandscape = in.narrowInLandscape;
    const bool landscape = in.screenWidth > in.screenHeight;
    ClipRect r;
    if (!landscape) {
        r = in.portraitRect;
        if (r.Width() > in.screenWidth) {
            out.centerNeeded = true;
            r = in.defaultPortraitRect;
        }
    } else {
        r = in.landscapeRect;
        if (r.Width() > in.screenWidth) {
            out.centerNeeded = true;
            if (in.defaultLandscapeRect.Width() > in.screenWidth) {
                out.narrowInLandscape = true;
                r = in.defaultPortraitRect;
            } else {
                out.narrowInLandscape = false;
                r = in.defaultLandscapeRect;
            }
        } else if (in.narrowInLandscape && in.defaultLandscapeRect.Width() <= in.screenWidth) {
            out.narrowInLandscape = false;
            out.centerNeeded = true;
            r = in.defaultLandscapeRect;
        }
    }
    if (r.Height() > in.screenHeight) {
        out.centerNeeded = true;
        r.bottom = in.screenHeight - in.taskbarHeight;
    }
    out.rect = r;
    return out;
}

}  // namespace editgeom
