#pragma once
#include <cstdint>

#include "framework/DibSurface.h"

// The images of one clip as the shape strategies see them. The clip manager owns this object
// for its whole life and hands it to every strategy it creates; a strategy reads and draws
// through it and keeps nothing of its own. All images have the screenshot's size; each may be
// empty (no clip prepared), and every user checks before drawing.
struct ClipImages {
    // The frozen screen, owned by the screenshot manager: opaque, its fourth byte undefined.
    // Null while no capture exists.
    const DibSurface* screenshot = nullptr;
    // The mask colour everywhere except the selection, where the shapes punch holes
    // (kHolePixel).
    DibSurface mask;
    // Previews and the Edge clip's picture.
    DibSurface work;
    // The finished clip; transparent (kClearPixel) outside it.
    DibSurface result;
    // ARGB; never kHolePixel (ComputeMaskColor).
    uint32_t maskColor = 0xFF000000;
};
