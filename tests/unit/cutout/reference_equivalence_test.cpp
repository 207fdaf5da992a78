// The library's optimised paths against the straightforward reference implementation: every
// output byte must be the same.
#include <gtest/gtest.h>

#include <random>

#include "cutout.h"
#include "cutout_fixtures.h"
#include "reference/reference_internal.h"

namespace {

using cutout_test::Buffers;

// Screen-like content: flat rectangles from a small palette, optional noise (photo-like), and a
// band of unknown pixels around a random rectangle or ellipse outline.
Buffers RandomScene(std::mt19937& random, int32_t w, int32_t h, bool noisy) {
    Buffers b(w, h);
    uint8_t palette[5][3];
    for (auto& colour : palette) {
        for (uint8_t& c : colour) {
            c = static_cast<uint8_t>(random() & 255);
        }
    }
    std::vector<int> cell(static_cast<size_t>(w) * h, 0);
    for (int r = 0; r < 6; ++r) {
        const int x0 = static_cast<int>(random() % w);
        const int y0 = static_cast<int>(random() % h);
        const int x1 = x0 + static_cast<int>(random() % (w / 2 + 1));
        const int y1 = y0 + static_cast<int>(random() % (h / 2 + 1));
        const int c = static_cast<int>(random() % 5);
        for (int y = y0; y < std::min(y1, h); ++y) {
            for (int x = x0; x < std::min(x1, w); ++x) {
                cell[static_cast<size_t>(y) * w + x] = c;
            }
        }
    }
    const double cx = w * (0.3 + 0.4 * (random() % 100) / 100.0);
    const double cy = h * (0.3 + 0.4 * (random() % 100) / 100.0);
    const double rx = w * (0.1 + 0.3 * (random() % 100) / 100.0);
    const double ry = h * (0.1 + 0.3 * (random() % 100) / 100.0);
    const double band = 1 + random() % 6;
    const uint8_t inside = (random() & 1) ? 192 : 255;
    const uint8_t outside = (random() & 1) ? 64 : 0;
    const uint8_t bandAlpha = static_cast<uint8_t>(random() & 255);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* l = b.Label(x, y);
            uint8_t* r = b.Result(x, y);
            const uint8_t* colour = palette[cell[static_cast<size_t>(y) * w + x]];
            for (int c = 0; c < 3; ++c) {
                l[c] = noisy ? cutout_test::Clamp8(colour[c] + cutout_test::Noise(x, y, c, 20)) : colour[c];
                r[c] = static_cast<uint8_t>(l[c] ^ (random() % 3 == 0 ? 0x10 : 0));
            }
            const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
            const double distance = std::fabs(d - 1.0) * std::min(rx, ry);
            if (distance <= band) {
                l[3] = (random() % 50 == 0) ? static_cast<uint8_t>(random() & 255) : 128;
                r[3] = bandAlpha;
            } else {
                l[3] = d < 1.0 ? inside : outside;
                r[3] = d < 1.0 ? 255 : 0;
            }
        }
    }
    return b;
}

void ExpectSameBytes(const Buffers& input, const CutoutParams& params) {
    Buffers fast = input;
    Buffers reference = input;
    fast.Run(params);
    CutoutImage label{reference.width, reference.height, 0, 1, reference.labels.data()};
    CutoutImage result{reference.width, reference.height, 0, 1, reference.result.data()};
    cutout_reference::DoCutout(&label, &result, &params);
    ASSERT_EQ(fast.labels, reference.labels);
    ASSERT_EQ(fast.result, reference.result);
}

TEST(ReferenceEquivalence, SmallRandomScenes) {
    std::mt19937 random(2024);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const int32_t w = 1 + static_cast<int32_t>(random() % 90);
        const int32_t h = 1 + static_cast<int32_t>(random() % 90);
        const Buffers input = RandomScene(random, w, h, random() % 2 == 0);
        CutoutParams params =
            cutout_test::EdgeClipParams(static_cast<int32_t>(random() % 4), static_cast<int32_t>(random() % 5));
        params.cropMargin = static_cast<int32_t>(random() % 40);
        params.maxWorkSize = 8 + static_cast<int32_t>(random() % 80);
        params.iterations = 1 + static_cast<int32_t>(random() % 2);
        params.maxSamples = (random() % 3 == 0) ? 20 : 1024;
        ExpectSameBytes(input, params);
    }
}

TEST(ReferenceEquivalence, LargeScenesWithReduction) {
    std::mt19937 random(77);
    for (int trial = 0; trial < 8; ++trial) {
        SCOPED_TRACE(trial);
        const Buffers input = RandomScene(random, 500 + static_cast<int32_t>(random() % 300),
                                          350 + static_cast<int32_t>(random() % 200), trial % 2 == 0);
        ExpectSameBytes(input, cutout_test::EdgeClipParams(1 + trial % 2, 3));
    }
}

}  // namespace
