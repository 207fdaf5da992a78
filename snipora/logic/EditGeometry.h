#pragma once
// Window-geometry rules of the picture editor that need no window: the default window
// rectangles from the layout strings, and where the window goes after the screen changed.
// The work area is the primary screen less the taskbar, wherever the taskbar stands.
#include "base/LayoutRect.h"
#include "base/ClipGeometry.h"

namespace editgeom {

// A default window rectangle from a scaled client layout box: the frame is added; a window
// taller than the work area is cut to the work area's height.
ClipRect DefaultWindowRect(const LayoutBox& scaledClient, int frameWidth, int frameHeight, const ClipRect& workArea);

// The canvas from its scaled layout box, its height cut so that the window ends inside the
// work area when the box would reach below it.
ClipRect CanvasRect(const LayoutBox& scaledCanvas, int frameHeight, const ClipRect& workArea);

// `r` moved, at its size, until it lies inside `workArea`; a rectangle larger than the work
// area keeps its left (top) edge at the work area's.
ClipRect KeepInside(ClipRect r, const ClipRect& workArea);

struct FitInput {
    int screenWidth = 0;
    int screenHeight = 0;
    ClipRect workArea;                                   // within the screen
    ClipRect landscapeRect, portraitRect;                // remembered per orientation
    ClipRect defaultLandscapeRect, defaultPortraitRect;  // from the layout strings
    bool narrowInLandscape = false;
};

struct FitResult {
    ClipRect rect;
    bool centerNeeded = false;
    bool narrowInLandscape = false;
};

// The window rectangle after a display change: the remembered rectangle of the orientation
// when it fits the work area's width, else the default one (the narrow toolbar's when even
// the wide default does not fit a landscape screen); a window taller than the work area is
// cut at its bottom; the result is moved into the work area.
FitResult FitToScreen(const FitInput& in);

}  // namespace editgeom
