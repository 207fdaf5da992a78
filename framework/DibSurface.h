#pragma once
#include <windows.h>

#include <memory>

#include "base/PixelView.h"
#include "framework/GdiplusSession.h"
#include "framework/UniqueHandle.h"

// A top-down 32-bit DIB section whose pixels GDI, GDI+ and plain code share without copies
// (the pixels are kept in a section of their own, see Create):
//  - Dib(): the bitmap, for BitBlt and SelectObject;
//  - Dc(): a memory DC with the bitmap selected (made on first use; the previous selection is
//    put back before the DC is deleted);
//  - Bitmap(): a GDI+ bitmap over the same bits, when asked for at creation;
//  - View(): the pixels (0xAARRGGBB, stride = width).
// Whole-image pixel work goes through View(); drawing through Dc() or Bitmap(). Call GdiFlush()
// before reading pixels that GDI has just drawn.
class DibSurface {
public:
    enum class GdiplusView { None, Argb, Rgb };  // Rgb: an opaque image (a screen copy)

    DibSurface() = default;
    ~DibSurface() { Reset(); }
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    // False (and empty) when the size is not positive, too large (more than 2^28 pixels) or the
    // section or the GDI+ bitmap cannot be made.
    bool Create(int width, int height, GdiplusView gdiplus = GdiplusView::Argb);
    // Create, unless the surface already has this size and view: then it stays as it is, pixels
    // and DC included. Memory that has been written once costs nothing to write again, while
    // fresh pages are paid for on first touch (tens of ms per screenful on some machines).
    bool CreateOrKeep(int width, int height, GdiplusView gdiplus = GdiplusView::Argb);
    // Deletes the GDI+ bitmap over the pixels and keeps the rest (pixels, DIB, DC): what is left
    // no longer depends on a GDI+ session, so it may be kept beyond one. Bitmap() is null until
    // CreateOrKeep of the same size and view makes the GDI+ bitmap again, over the same pixels.
    void DropGdiplusView();
    void Swap(DibSurface& other) noexcept;
    void Reset();

    explicit operator bool() const { return static_cast<bool>(dib_); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    HBITMAP Dib() const { return dib_.get(); }
    Gdiplus::Bitmap* Bitmap() const { return bitmap_.get(); }
    PixelView View() const { return PixelView{bits_, width_, height_, width_}; }
    // Null when the DC cannot be made.
    HDC Dc();

private:
    bool MakeGdiplusView();  // for gdiplus_, when there is none; false when GDI+ cannot make it

    UniqueKernelHandle section_;  // the pixels' memory (see Create)
    UniqueBitmap dib_;
    uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    GdiplusView gdiplus_ = GdiplusView::None;
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;  // freed before the pixels it draws from
    UniqueMemoryDc dc_;
    HGDIOBJ previous_ = nullptr;
};
