#include "framework/DibSurface.h"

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
    void* bits = nullptr;
    dib_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib_ || !bits) {
        Reset();
        return false;
    }
    bits_ = static_cast<uint32_t*>(bits);
    width_ = width;
    height_ = height;
    if (gdiplus != GdiplusView::None) {
        const Gdiplus::PixelFormat format = gdiplus == GdiplusView::Rgb ? PixelFormat32bppRGB : PixelFormat32bppARGB;
        bitmap_.reset(new Gdiplus::Bitmap(width, height, width * 4, format, static_cast<BYTE*>(bits)));
        if (!bitmap_ || bitmap_->GetLastStatus() != Gdiplus::Ok) {
            Reset();
            return false;
        }
    }
    return true;
}

void DibSurface::Reset() {
    if (dc_ && previous_)
        SelectObject(dc_.get(), previous_);
    previous_ = nullptr;
    dc_.reset();
    bitmap_.reset();
    dib_.reset();
    bits_ = nullptr;
    width_ = height_ = 0;
}

HDC DibSurface::Dc() {
    if (!dc_ && dib_) {
        dc_.reset(CreateCompatibleDC(nullptr));
        if (dc_)
            previous_ = SelectObject(dc_.get(), dib_.get());
    }
    return dc_.get();
}
