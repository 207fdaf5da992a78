#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/GdiplusSession.h"

// Pictures the programs under test wrote (files, the clipboard, Base64 text), decoded by GDI+
// for the end-to-end tests.
namespace testimages {

// GDI+ for the whole test program, started at the first use: it cannot start again after a
// shutdown, so it lives until the program ends.
GdiplusSession& Gdiplus();

struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0xAARRGGBB, rows top-down
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    uint32_t alpha(int x, int y) const { return at(x, y) >> 24; }
    bool operator==(const Image& o) const { return w == o.w && h == o.h && px == o.px; }
};

// The bitmap's pixels as 32-bit ARGB; empty when it cannot be read.
Image FromBitmap(Gdiplus::Bitmap& bitmap);
// The picture file at `path`; empty when it cannot be read.
Image LoadImageFile(const std::wstring& path);
// A PNG (or any picture GDI+ reads) held in memory; empty when it cannot be read.
Image DecodeImage(const void* bytes, size_t size);
inline Image DecodeImage(const std::string& bytes) {
    return DecodeImage(bytes.data(), bytes.size());
}

}  // namespace testimages
