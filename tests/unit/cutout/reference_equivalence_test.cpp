// The library's optimised paths against the straightforward reference implementation: every
// output byte must be the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "cutout.h"
#include "cutout_fixtures.h"
#include "cutout_internal.h"
#include "reference/reference_internal.h"

namespace {

using cutout_test::Buffers;

// Screen-like content: flat rectangles from a small palette, optional noise (photo-like), and a
// band of unknown pixels around a random rectangle or ellipse outline.
Buffers RandomScene(std::mt19937& random, int32_t w, int32_t h, bool noisy) {
    // The order of the draws from the shared engine is part of the scene: adding, dropping or
    // moving one changes every later value and so every later trial of the calling test.
    Buffers b(w, h);
    uint8_t palette[5][3];
    for (auto& colour : palette) {
        for (uint8_t& c : colour) {
            c = static_cast<uint8_t>(random() & 255);
        }
    }
    // One palette index per pixel. Pixels that no rectangle covers keep index 0, and a later
    // rectangle overwrites an earlier one.
    std::vector<int> cell(static_cast<size_t>(w) * h, 0);
    for (int r = 0; r < 6; ++r) {
        const int x0 = static_cast<int>(random() % w);
        const int y0 = static_cast<int>(random() % h);
        // Sides run from 0 to half the image. The + 1 keeps the divisor above zero: for w = 1 it
        // is 1, so x1 equals x0 and the rectangle is empty.
        const int x1 = x0 + static_cast<int>(random() % (w / 2 + 1));
        const int y1 = y0 + static_cast<int>(random() % (h / 2 + 1));
        const int c = static_cast<int>(random() % 5);
        // The start lies inside the image but the end may not, so the fill is clipped to the image
        // here.
        for (int y = y0; y < std::min(y1, h); ++y) {
            for (int x = x0; x < std::min(x1, w); ++x) {
                cell[static_cast<size_t>(y) * w + x] = c;
            }
        }
    }
    // The centre lies between 0.3 and 0.696 of each side and the radii between 0.1 and 0.397 of
    // it. The radii are therefore never zero, which the division by rx and ry below relies on.
    const double cx = w * (0.3 + 0.4 * (random() % 100) / 100.0);
    const double cy = h * (0.3 + 0.4 * (random() % 100) / 100.0);
    const double rx = w * (0.1 + 0.3 * (random() % 100) / 100.0);
    const double ry = h * (0.1 + 0.3 * (random() % 100) / 100.0);
    const double band = 1 + random() % 6;
    // Known pixels take one label value per side for the whole scene, either the extreme (255 or
    // 0) or an intermediate one (192 or 64).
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
                // The previous result is the label colour with one bit flipped in about a third of
                // the channels, for example 100 becomes 116. Flipping a bit cannot leave the byte
                // range, so no clamp is needed.
                r[c] = static_cast<uint8_t>(l[c] ^ (random() % 3 == 0 ? 0x10 : 0));
            }
            // d is 1 on the ellipse, below 1 inside and above 1 outside. Scaling by the smaller
            // radius gives pixels along the short axis only: with rx = 20, ry = 10 and band = 3
            // the band reaches 3 pixels either side vertically but 6 horizontally.
            const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
            const double distance = std::fabs(d - 1.0) * std::min(rx, ry);
            if (distance <= band) {
                // About one band pixel in 50 gets an arbitrary label instead of 128, so the band
                // has stray values and gaps in it.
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

// Both implementations write into the buffers they are given, so each gets its own copy of the
// input. Labels are compared as well as results, which also catches a difference in what is
// written back to them. A failed ASSERT leaves only this helper, so the caller's remaining trials
// still run.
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
        // The limit runs from 8 to 87 against sides of 1 to 90, so scenes fall on both sides of
        // it.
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
        // The parity of the trial sets both the noise and the first argument: noisy scenes run
        // with 1 and flat ones with 2.
        ExpectSameBytes(input, cutout_test::EdgeClipParams(1 + trial % 2, 3));
    }
}

// A last-bit error of exp or log seldom shows in a whole call's bytes, so both are compared
// directly with the reference's correctly rounded values on float bit patterns drawn across
// the range the library evaluates (exp of every finite input up to the overflow, log of every
// positive one).
TEST(ReferenceEquivalence, ExpAndLogRoundAlike) {
    std::mt19937 random(31);
    // Drawing bit patterns rather than values spreads the inputs evenly over the exponents, tiny
    // and huge alike. memcpy reinterprets the bits without breaking the aliasing rules.
    auto floatOf = [](uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    };
    for (int i = 0; i < (1 << 20); ++i) {
        const float x = floatOf(static_cast<uint32_t>(random()));
        // One pattern in 256 is an infinity or NaN. A NaN would fail ASSERT_EQ even against an
        // identical NaN.
        if (!std::isfinite(x)) {
            continue;
        }
        // The exponential exceeds the largest float from about 88.7, so the limit of 90 includes a
        // few overflowing inputs. Negative inputs all pass, down to those whose result underflows.
        if (x <= 90.0f) {
            ASSERT_EQ(cutout::ExpF(x), cutout_reference::ExpF(x)) << std::hexfloat << x;
        }
        if (x > 0.0f) {
            ASSERT_EQ(cutout::LogF(x), cutout_reference::LogF(x)) << std::hexfloat << x;
        }
    }
}

// The colour models field by field: sampling, splitting and fitting decide the densities to the
// last bit, and a difference there reaches the cut only now and then.
TEST(ReferenceEquivalence, ColourModelsSameBits) {
    std::mt19937 random(99);
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        const int32_t w = 1 + static_cast<int32_t>(random() % 70);
        const int32_t h = 1 + static_cast<int32_t>(random() % 70);
        cutout::Plane colour(w, h, 3);
        cutout::Plane trimap(w, h, 1);
        // A few colour clusters of random spread (0: flat), classes in random proportions.
        uint8_t centre[4][3];
        for (auto& c : centre) {
            for (uint8_t& v : c) {
                v = static_cast<uint8_t>(random() & 255);
            }
        }
        // The product is 0 when either factor is, which makes flat clusters common; the largest
        // spread is 117. A spread of 3 gives offsets from -3 to 3.
        const int spread = static_cast<int>(random() % 4) * static_cast<int>(random() % 40);
        const uint32_t unknownShare = random() % 100;
        const uint32_t backgroundShare = random() % 100;
        for (int32_t p = 0; p < w * h; ++p) {
            const uint8_t* c = centre[random() % 4];
            for (int ch = 0; ch < 3; ++ch) {
                const int noise = spread == 0 ? 0 : static_cast<int>(random() % (2 * spread + 1)) - spread;
                colour.data[static_cast<size_t>(p) * 3 + ch] = cutout_test::Clamp8(c[ch] + noise);
            }
            const uint32_t r = random() % 100;
            // backgroundShare applies to the known pixels only: shares of 40 and 50 give about 40%
            // unknown, 30% background and 30% foreground. Small planes or extreme shares can leave
            // a class without pixels.
            trimap.data[static_cast<size_t>(p)] = r < unknownShare ? 128 : (random() % 100 < backgroundShare ? 0 : 255);
        }
        // Each implementation has its own Plane type, so the bytes are copied across to give both
        // the same input.
        cutout_reference::Plane refColour(w, h, 3);
        cutout_reference::Plane refTrimap(w, h, 1);
        refColour.data = colour.data;
        refTrimap.data = trimap.data;
        // The smallest caps lie below many of the component counts drawn next (0 to 5), so there
        // can be fewer samples than components asked for.
        const int32_t maxSamples = std::vector<int32_t>{1, 2, 7, 20, 300, 1024}[random() % 6];
        const int32_t fgK = static_cast<int32_t>(random() % 6);
        const int32_t bgK = static_cast<int32_t>(random() % 6);
        cutout::Mixture fg;
        cutout::Mixture bg;
        cutout::LearnColourModels(colour, trimap, fgK, bgK, maxSamples, fg, bg);
        cutout_reference::Mixture refFg;
        cutout_reference::Mixture refBg;
        cutout_reference::LearnColourModels(refColour, refTrimap, fgK, bgK, maxSamples, refFg, refBg);
        const std::pair<const cutout::Mixture*, const cutout_reference::Mixture*> pairs[] = {{&fg, &refFg},
                                                                                             {&bg, &refBg}};
        for (const auto& [mixture, reference] : pairs) {
            // This must stop the test, since the loop below indexes both mixtures with the same k.
            // The field checks use EXPECT so that one run lists every differing field.
            ASSERT_EQ(mixture->size(), reference->size());
            for (size_t k = 0; k < mixture->size(); ++k) {
                const cutout::Component& a = (*mixture)[k];
                const cutout_reference::Component& b = (*reference)[k];
                EXPECT_EQ(a.weight, b.weight);
                EXPECT_EQ(a.logNorm, b.logNorm);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(a.mean[i], b.mean[i]);
                    for (int j = 0; j < 3; ++j) {
                        EXPECT_EQ(a.covariance[i][j], b.covariance[i][j]) << i << j;
                        EXPECT_EQ(a.inverseCovariance[i][j], b.inverseCovariance[i][j]) << i << j;
                    }
                }
            }
            // Equal fields do not prove equal evaluation, so the density itself is compared at
            // random colours, including those far from any cluster.
            for (int n = 0; n < 50; ++n) {
                const uint8_t c[3] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                      static_cast<uint8_t>(random())};
                ASSERT_EQ(cutout::MixtureDensity(*mixture, c), cutout_reference::MixtureDensity(*reference, c));
            }
        }
    }
}

}  // namespace
