#include "framework/DibSurface.h"

#include <utility>

bool DibSurface::Create(int width, int height, GdiplusView gdiplus) {
    Reset();
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > (1LL << 28))
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The pixels live in a section of their own rather than in private memory. Wine starts a
    // process by forking the one that asks for it, which leaves every private page of that one
    // copy-on-write: the next pass over a screen-sized surface then takes a page fault per 4 KB
    // (60 to 110 ms for 1920 x 1080 on the test machines, after every program start). The pages
    // of a section are shared, not copied, and stay as fast as before. On Windows both are
    // plain committed memory.
    const uint64_t bytes = static_cast<uint64_t>(width) * height * 4;
    section_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(bytes >> 32),
                                      static_cast<DWORD>(bytes), nullptr));
    void* bits = nullptr;
    if (section_)
        dib_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, section_.get(), 0));
    if (!dib_ || !bits) {
        Reset();
        return false;
    }
    bits_ = static_cast<uint32_t*>(bits);
    width_ = width;
    height_ = height;
    gdiplus_ = gdiplus;
    if (!MakeGdiplusView()) {
        Reset();
        return false;
    }
    return true;
}

bool DibSurface::MakeGdiplusView() {
    if (gdiplus_ == GdiplusView::None || bitmap_)
        return true;
    const Gdiplus::PixelFormat format = gdiplus_ == GdiplusView::Rgb ? PixelFormat32bppRGB : PixelFormat32bppARGB;
    bitmap_.reset(new Gdiplus::Bitmap(width_, height_, width_ * 4, format, reinterpret_cast<BYTE*>(bits_)));
    if (!bitmap_ || bitmap_->GetLastStatus() != Gdiplus::Ok) {
        bitmap_.reset();
        return false;
    }
    return true;
}

bool DibSurface::CreateOrKeep(int width, int height, GdiplusView gdiplus) {
    if (dib_ && width == width_ && height == height_ && gdiplus == gdiplus_) {
        if (MakeGdiplusView())  // after DropGdiplusView
            return true;
        Reset();
        return false;
    }
    return Create(width, height, gdiplus);
}

void DibSurface::DropGdiplusView() {
    bitmap_.reset();
}

void DibSurface::Swap(DibSurface& other) noexcept {
    std::swap(section_, other.section_);
    std::swap(dib_, other.dib_);
    std::swap(bits_, other.bits_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(gdiplus_, other.gdiplus_);
    std::swap(bitmap_, other.bitmap_);
    std::swap(dc_, other.dc_);
    std::swap(previous_, other.previous_);
}

void DibSurface::Reset() {
    if (dc_ && previous_)
        SelectObject(dc_.get(), previous_);
    previous_ = nullptr;
    dc_.reset();
    bitmap_.reset();
    dib_.reset();
    section_.reset();  // after the bitmap that maps it
    bits_ = nullptr;
    width_ = height_ = 0;
    gdiplus_ = GdiplusView::None;
}

HDC DibSurface::Dc() {
    if (!dc_ && dib_) {
        dc_.reset(CreateCompatibleDC(nullptr));
        if (dc_)
            previous_ = SelectObject(dc_.get(), dib_.get());
    }
    return dc_.get();
}
