#include "common/ScreenCapture.h"

#include "framework/GdiScopes.h"

bool CapturePrimaryScreen(DibSurface& into) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    WindowDc screen(GetDesktopWindow());
    // A surface of the right size from an earlier capture is written over: its pages are in
    // memory already.
    if (width <= 0 || height <= 0 || !screen || !into.CreateOrKeep(width, height, DibSurface::GdiplusView::Rgb)) {
        into.Reset();
        return false;
    }
    // The copy lands straight in the pixels GDI+ and the caller read: no second copy.
    HDC memory = into.Dc();
    if (!memory || !BitBlt(memory, 0, 0, width, height, screen.get(), 0, 0, SRCCOPY)) {
        into.Reset();
        return false;
    }
    GdiFlush();
    return true;
}
