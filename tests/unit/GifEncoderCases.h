#pragma once
// Palette images that exercise the GIF encoder's edges: the smallest image, widths that are a
// multiple of nothing, the smallest and the largest palettes, one colour throughout, and noise
// large enough that the 4096-entry code table fills several times over (random indices make
// short strings: every few pixels add an entry). Shared by the native test, which decodes with
// ImageMagick, and the Wine test, which decodes with GDI+.
#include <cstdint>
#include <string>
#include <vector>

#include "snipora/logic/GifPalette.h"

namespace gifcases {

struct Case {
    std::string name;
    gif::IndexedImage image;
};

inline uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

inline std::vector<uint32_t> Palette(size_t count, uint32_t seed) {
    std::vector<uint32_t> palette;
    for (size_t i = 0; i < count; ++i)
        palette.push_back(0xFF000000u | (NextRandom(seed) & 0xFFFFFF));
    return palette;
}

// `pick(x, y)` gives each pixel's index.
template <typename Pick>
gif::IndexedImage Make(int w, int h, std::vector<uint32_t> palette, Pick pick) {
    gif::IndexedImage image;
    image.width = w;
    image.height = h;
    image.palette = std::move(palette);
    image.indices.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.indices[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(pick(x, y));
    return image;
}

inline std::vector<Case> All() {
    std::vector<Case> cases;
    uint32_t seed = 12345;
    cases.push_back({"1x1", Make(1, 1, Palette(1, 7), [](int, int) { return 0; })});
    cases.push_back({"1x1 of 256", Make(1, 1, Palette(256, 8), [](int, int) { return 255; })});
    cases.push_back({"7x3 three colours", Make(7, 3, Palette(3, 9), [](int x, int y) { return (x + y) % 3; })});
    cases.push_back({"97x1 row", Make(97, 1, Palette(5, 10), [](int x, int) { return x * 7 % 5; })});
    cases.push_back({"1x61 column", Make(1, 61, Palette(17, 11), [](int, int y) { return y % 17; })});
    cases.push_back(
        {"two colours 131x77", Make(131, 77, Palette(2, 12), [](int x, int y) { return (x / 3 + y / 5) % 2; })});
    cases.push_back({"256 colours 257x103",
                     Make(257, 103, Palette(256, 13), [](int x, int y) { return (x * 31 + y * 17) % 256; })});
    cases.push_back({"one colour 509x311", Make(509, 311, Palette(1, 14), [](int, int) { return 0; })});
    cases.push_back({"one colour of 256 333x222", Make(333, 222, Palette(256, 15), [](int, int) { return 200; })});
    cases.push_back({"noise of 256 colours 301x299 (many clear codes)",
                     Make(301, 299, Palette(256, 16), [&seed](int, int) { return NextRandom(seed) & 0xFF; })});
    cases.push_back({"noise of 2 colours 601x401 (several clear codes)",
                     Make(601, 401, Palette(2, 17), [&seed](int, int) { return NextRandom(seed) & 1; })});
    cases.push_back({"noise of 5 colours 211x199",
                     Make(211, 199, Palette(5, 18), [&seed](int, int) { return NextRandom(seed) % 5; })});
    return cases;
}

}  // namespace gifcases
