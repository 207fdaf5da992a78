/*
 * Turns picture files and pictures held in memory into plain arrays of pixels by way of GDI+. Both
 * loaders start the shared session before they make a Bitmap, and a 0 x 0 image stands for
 * failure.
 */
#include "TestImages.h"

#include <shlwapi.h>

#include <cstring>

namespace testimages {

GdiplusSession& Gdiplus() {
    static GdiplusSession session;
    return session;
}

Image FromBitmap(Gdiplus::Bitmap& bitmap) {
    Image image;
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return image;
    image.w = static_cast<int>(bitmap.GetWidth());
    image.h = static_cast<int>(bitmap.GetHeight());
    image.px.resize(static_cast<size_t>(image.w) * image.h);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, image.w, image.h);
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return Image{};
    // Rows are copied one by one because Stride may differ from w * 4.
    for (int y = 0; y < image.h; ++y)
        memcpy(&image.px[static_cast<size_t>(y) * image.w], static_cast<BYTE*>(data.Scan0) + y * data.Stride,
               static_cast<size_t>(image.w) * 4);
    bitmap.UnlockBits(&data);
    return image;
}

Image LoadImageFile(const std::wstring& path) {
    Gdiplus();
    Gdiplus::Bitmap file(path.c_str());
    return FromBitmap(file);
}

Image DecodeImage(const void* bytes, size_t size) {
    Gdiplus();
    IStream* stream = SHCreateMemStream(static_cast<const BYTE*>(bytes), static_cast<UINT>(size));
    if (!stream)
        return Image{};
    Image image;
    {
        // GDI+ may read from the stream as long as the bitmap lives, so the block destroys the
        // bitmap before Release.
        Gdiplus::Bitmap bitmap(stream);
        image = FromBitmap(bitmap);
    }
    stream->Release();
    return image;
}

}  // namespace testimages
