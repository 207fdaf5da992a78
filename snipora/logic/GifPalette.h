#pragma once
// An 8-bit palette image for the clipboard's "GIF" format. The clip is first laid over opaque
// white, then quantised: exactly when it has at most 256 colours, otherwise by median cut on a
// 5-bit-per-channel histogram with each palette entry the mean of the colours it stands for.
#include <cstdint>
#include <vector>

namespace gif {

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> palette;  // 0xFFRRGGBB, at most 256 entries
    std::vector<uint8_t> indices;   // width × height, top row first
};

// `pixels`: top-down 32-bit ARGB (0xAARRGGBB), `stridePixels` apart.
IndexedImage Quantize(const uint32_t* pixels, int width, int height, int stridePixels);

// 0xAARRGGBB laid over opaque white.
uint32_t OverWhite(uint32_t argb);

}  // namespace gif
