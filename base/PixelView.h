#pragma once
#include <cstddef>
#include <cstdint>

// A 32-bit ARGB image (0xAARRGGBB) in memory someone else owns, top row first: a locked GDI+
// bitmap or a DIB section. `stride` is in pixels.
struct PixelView {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    uint32_t& at(int x, int y) const { return pixels[static_cast<ptrdiff_t>(y) * stride + x]; }
    explicit operator bool() const { return pixels != nullptr; }
};
