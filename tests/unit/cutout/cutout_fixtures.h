// Small image builders shared by the Cutout tests.
#ifndef CUTOUT_TEST_FIXTURES_H
#define CUTOUT_TEST_FIXTURES_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "cutout.h"

namespace cutout_test {

// The two caller-owned buffers of one call, as the Edge clip keeps them.
struct Buffers {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> labels;  // R, G, B, label
    std::vector<uint8_t> result;  // R, G, B, alpha
    CutoutImage labelImage{};
    CutoutImage resultImage{};

    Buffers(int32_t w, int32_t h) : width(w), height(h), labels(size_t(w) * h * 4), result(size_t(w) * h * 4) {}
    uint8_t* Label(int32_t x, int32_t y) { return &labels[(size_t(y) * width + x) * 4]; }
    uint8_t* Result(int32_t x, int32_t y) { return &result[(size_t(y) * width + x) * 4]; }
    // Records are rebuilt on each call so that copies of Buffers stay independent.
    void Run(const CutoutParams& params) {
        labelImage = {width, height, width * height * 4, 1, labels.data()};
        resultImage = {width, height, width * height * 4, 1, result.data()};
        DoCutout(&labelImage, &resultImage, &params);
    }
};

// The parameter block of the Edge clip's brush stage.
inline CutoutParams EdgeClipParams(int32_t mode, int32_t alphaBorderRadius) {
    CutoutParams p{};
    p.removeSmallRegions = 1;
    p.reduce = 1;
    p.reserved6 = 1024;
    p.reserved7 = 0.001f;
    p.iterations = 1;
    p.foregroundComponents = 3;
    p.backgroundComponents = 3;
    p.maxSamples = 1024;
    p.smoothness = 30.0f;
    p.cropMargin = 32;
    p.foregroundIslandDivisor = 1000;
    p.backgroundHoleDivisor = 100;
    p.alphaBorderRadius = alphaBorderRadius;
    p.maxWorkSize = 320;
    p.mode = mode;
    return p;
}

// Deterministic noise in [-amplitude, amplitude].
inline int Noise(uint32_t x, uint32_t y, uint32_t channel, int amplitude) {
    uint32_t h = x * 374761393u + y * 668265263u + channel * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<int>(h % uint32_t(2 * amplitude + 1)) - amplitude;
}

inline uint8_t Clamp8(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// A red disc on a blue background with mild noise. Pixels within `band` of the edge are
// unknown (128); inside is computed foreground (192), outside computed background (64). The
// result alpha starts at `initialAlpha` in the band, 255 inside and 0 outside.
struct Disc {
    double cx;
    double cy;
    double radius;
    double Distance(int x, int y) const { return std::hypot(x - cx, y - cy); }
};

inline Buffers MakeDisc(int32_t w, int32_t h, const Disc& disc, double band, uint8_t initialAlpha) {
    Buffers b(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const double d = disc.Distance(x, y);
            const bool inside = d <= disc.radius;
            const int base[3] = {inside ? 200 : 40, inside ? 60 : 90, inside ? 40 : 180};
            uint8_t* l = b.Label(x, y);
            uint8_t* r = b.Result(x, y);
            for (int c = 0; c < 3; ++c) {
                l[c] = r[c] = Clamp8(base[c] + Noise(x, y, c, 12));
            }
            if (std::fabs(d - disc.radius) <= band) {
                l[3] = 128;
                r[3] = initialAlpha;
            } else {
                l[3] = inside ? 192 : 64;
                r[3] = inside ? 255 : 0;
            }
        }
    }
    return b;
}

}  // namespace cutout_test

#endif
