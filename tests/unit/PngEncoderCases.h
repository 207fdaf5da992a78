#pragma once
// 32-bit clips that exercise the PNG encoder: the smallest image, odd widths, transparency
// (zero alpha over colours that must survive, and every partial alpha), flat screens, noise
// that does not compress, and a padded stride. Shared by the native test, which decodes with
// ImageMagick, and the Wine test, which decodes with GDI+.
#include <cstdint>
#include <string>
#include <vector>

namespace pngcases {

struct Case {
    std::string name;
    int width = 0;
    int height = 0;
    int stridePixels = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, stridePixels apart
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * stridePixels + x]; }
};

template <typename Pick>
Case Make(std::string name, int w, int h, Pick pick, int padding = 0) {
    Case c{std::move(name), w, h, w + padding, {}};
    c.pixels.assign(static_cast<size_t>(c.stridePixels) * h, 0xDEADBEEFu);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.pixels[static_cast<size_t>(y) * c.stridePixels + x] = pick(x, y);
    return c;
}

inline std::vector<Case> All() {
    uint32_t state = 99;
    auto random = [&state] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    std::vector<Case> cases;
    cases.push_back(Make("1x1 opaque", 1, 1, [](int, int) { return 0xFF123456u; }));
    cases.push_back(Make("1x1 transparent white", 1, 1, [](int, int) { return 0x00FFFFFFu; }));
    cases.push_back(Make("every alpha 256x3", 256, 3, [](int x, int y) {
        return static_cast<uint32_t>(x) << 24 | static_cast<uint32_t>(y * 90) << 16 | 0x8040u;
    }));
    cases.push_back(Make("odd sizes 131x7 with a padded stride", 131, 7,
                         [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 2 + y * 31); }, 5));
    cases.push_back(Make("ellipse on transparent white 301x201", 301, 201, [](int x, int y) {
        const double dx = (x - 150) / 150.0, dy = (y - 100) / 100.0;
        return dx * dx + dy * dy <= 1 ? 0xFF000000u | static_cast<uint32_t>(x * 7 & 0xFF) << 16 |
                                            static_cast<uint32_t>(y * 5 & 0xFF) << 8
                                      : 0x00FFFFFFu;
    }));
    cases.push_back(Make("flat screen 640x480", 640, 480, [](int x, int y) {
        return (y % 18 < 12 && x % 9 < 5) ? 0xFF202020u : 0xFFF0F0F0u;
    }));
    cases.push_back(Make("noise 509x377", 509, 377, [&](int, int) { return random(); }));
    return cases;
}

}  // namespace pngcases
