#pragma once
#include "framework/GdiplusSession.h"
#include "base/PixelView.h"

// A GDI+ bitmap's pixels locked as 32-bit ARGB for the scope. Whole-image work goes through
// this instead of per-pixel GetPixel/SetPixel: the results are the same, at a fraction of the
// cost.
class LockedBits {
public:
    // `format` 32bppARGB converts as needed; 32bppRGB reads an opaque bitmap (a screenshot)
    // without conversion, its fourth byte undefined.
    LockedBits(Gdiplus::Bitmap* bitmap, UINT mode, Gdiplus::PixelFormat format = PixelFormat32bppARGB)
        : LockedBits(bitmap, mode, format, nullptr) {}
    // Only `area` (clipped to the bitmap); the view's (0, 0) is the area's top-left corner.
    LockedBits(Gdiplus::Bitmap* bitmap, UINT mode, Gdiplus::PixelFormat format, const Gdiplus::Rect* area)
        : bitmap_(bitmap) {
        if (!bitmap_)
            return;
        Gdiplus::Rect all(0, 0, static_cast<INT>(bitmap_->GetWidth()), static_cast<INT>(bitmap_->GetHeight()));
        if (area && !all.Intersect(*area))
            return;
        locked_ = bitmap_->LockBits(&all, mode, format, &data_) == Gdiplus::Ok;
        if (locked_) {
            view_.pixels = static_cast<uint32_t*>(data_.Scan0);
            view_.width = static_cast<int>(data_.Width);
            view_.height = static_cast<int>(data_.Height);
            view_.stride = data_.Stride / 4;
        }
    }
    ~LockedBits() {
        if (locked_)
            bitmap_->UnlockBits(&data_);
    }
    LockedBits(const LockedBits&) = delete;
    LockedBits& operator=(const LockedBits&) = delete;

    explicit operator bool() const { return locked_; }
    const PixelView& view() const { return view_; }

private:
    Gdiplus::Bitmap* bitmap_;
    Gdiplus::BitmapData data_{};
    PixelView view_;
    bool locked_ = false;
};
