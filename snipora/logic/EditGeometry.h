#pragma once
// Window-geometry rules of the picture editor that need no window: the default window
// rectangles from the layout strings, and where the window goes after the screen changed.
#include "base/LayoutRect.h"
#include "base/ClipGeometry.h"

namespace editgeom {

// A default window rectangle from a scaled client layout box: the frame is added; a window
// taller than the screen is cut at the screen height less the taskbar.
ClipRect DefaultWindowRect(const LayoutBox& scaledClient, int frameWidth, int frameHeight, int screenHeight,
                           int taskbarHeight);

// The canvas from its scaled layout box, its height cut so that it ends above the taskbar when
// the box would reach below the screen.
ClipRect CanvasRect(const LayoutBox& scaledCanvas, int frameHeight, int screenHeight, int taskbarHeight);

struct FitInput {
    int screenWidth = 0;
    int screenHeight = 0;
    int taskbarHeight = 0;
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
// when it fits, else the default one (the narrow toolbar's when even the wide default does not
// fit a landscape screen); a window taller than the screen is cut above the taskbar.
FitResult FitToScreen(const FitInput& in);

}  // namespace editgeom
