#pragma once
#include "framework/DibSurface.h"

// One copy of the primary screen: the rectangle from (0, 0) with the size the system reports
// for the primary screen (other monitors are not read), taken from the desktop window's DC with
// a plain source copy.
//
// `into` becomes a top-down 32-bit DIB section of the screen's size with an opaque GDI+ view
// (PixelFormat32bppRGB) over the same pixels; the fourth byte of each pixel is undefined. Its
// memory DC already holds the copy, so it can be painted from at once. A surface that already
// has that size and view is written over, so a program that captures again and again pays for
// the memory once. False, and `into` empty, when the screen cannot be read or the section cannot
// be made. The GDI+ view needs a running GdiplusSession.
bool CapturePrimaryScreen(DibSurface& into);
