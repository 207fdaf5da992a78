// Whole calls through the exported entry point.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "cutout.h"
#include "cutout_fixtures.h"
#include "failing_allocator.h"

namespace {

using cutout_test::Buffers;
using cutout_test::Disc;
using cutout_test::EdgeClipParams;
using cutout_test::MakeDisc;

TEST(DoCutout, EmptyOrMissingInputChangesNothing) {
    Buffers b = MakeDisc(40, 30, Disc{20, 15, 8}, 3, 0);
    const Buffers before = b;
    const CutoutParams params = EdgeClipParams(0, 3);
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {{"W = 0", 0, 30}, {"H = 0", 40, 0}, {"negative width", -40, 30}, {"negative height", 40, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutoutImage label{c.width, c.height, 0, 1, b.labels.data()};
        CutoutImage result{c.width, c.height, 0, 1, b.result.data()};
        EXPECT_EQ(DoCutout(&label, &result, &params), 0);
        EXPECT_EQ(b.labels, before.labels);
        EXPECT_EQ(b.result, before.result);
    }
    CutoutImage label{40, 30, 0, 1, b.labels.data()};
    CutoutImage result{40, 30, 0, 1, b.result.data()};
    CutoutImage noData{40, 30, 0, 1, nullptr};
    EXPECT_EQ(DoCutout(nullptr, &result, &params), 0);
    EXPECT_EQ(DoCutout(&label, nullptr, &params), 0);
    EXPECT_EQ(DoCutout(&label, &result, nullptr), 0);
    EXPECT_EQ(DoCutout(&noData, &result, &params), 0);
    EXPECT_EQ(DoCutout(&label, &noData, &params), 0);
    CutoutImage huge{INT_MAX, INT_MAX, 0, 1, b.labels.data()};
    EXPECT_EQ(DoCutout(&huge, &result, &params), 0);
    EXPECT_EQ(b.labels, before.labels);
    EXPECT_EQ(b.result, before.result);
}

TEST(DoCutout, UnusableParametersChangeNothing) {
    struct Case {
        const char* name;
        void (*edit)(CutoutParams&);
    };
    const Case cases[] = {
        {"negative crop margin", [](CutoutParams& p) { p.cropMargin = -1; }},
        {"negative alpha border", [](CutoutParams& p) { p.alphaBorderRadius = -3; }},
        {"zero max work size", [](CutoutParams& p) { p.maxWorkSize = 0; }},
        {"negative max work size", [](CutoutParams& p) { p.maxWorkSize = -320; }},
        {"zero island divisor", [](CutoutParams& p) { p.foregroundIslandDivisor = 0; }},
        {"negative hole divisor", [](CutoutParams& p) { p.backgroundHoleDivisor = -100; }},
        {"NaN smoothness", [](CutoutParams& p) { p.smoothness = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite smoothness", [](CutoutParams& p) { p.smoothness = std::numeric_limits<float>::infinity(); }},
        {"negative smoothness", [](CutoutParams& p) { p.smoothness = -30.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffers b = MakeDisc(40, 30, Disc{20, 15, 8}, 3, 0);
        const Buffers before = b;
        CutoutParams params = EdgeClipParams(0, 3);
        c.edit(params);
        b.Run(params);
        EXPECT_EQ(b.labels, before.labels);
        EXPECT_EQ(b.result, before.result);
    }
}

TEST(DoCutout, ParametersThatTheStepsDefineRunNormally) {
    // Zero or negative component counts give one component; an unused maxWorkSize or divisor
    // is not checked; huge iteration counts equal two; any mode other than 0-2 keeps the mask.
    struct Case {
        const char* name;
        void (*edit)(CutoutParams&);
    };
    const Case cases[] = {
        {"zero components", [](CutoutParams& p) { p.foregroundComponents = p.backgroundComponents = 0; }},
        {"negative components", [](CutoutParams& p) { p.foregroundComponents = -5; }},
        {"huge components", [](CutoutParams& p) { p.backgroundComponents = INT_MAX; }},
        {"zero samples", [](CutoutParams& p) { p.maxSamples = 0; }},
        {"negative samples", [](CutoutParams& p) { p.maxSamples = -7; }},
        {"no reduce, zero size",
         [](CutoutParams& p) {
             p.reduce = 0;
             p.maxWorkSize = 0;
         }},
        {"no clean-up, zero divisor",
         [](CutoutParams& p) {
             p.removeSmallRegions = 0;
             p.backgroundHoleDivisor = 0;
         }},
        {"huge iterations", [](CutoutParams& p) { p.iterations = INT_MAX; }},
        {"negative iterations", [](CutoutParams& p) { p.iterations = INT_MIN; }},
        {"huge alpha border", [](CutoutParams& p) { p.alphaBorderRadius = INT_MAX; }},
        {"huge margin", [](CutoutParams& p) { p.cropMargin = INT_MAX; }},
        {"max work size 1", [](CutoutParams& p) { p.maxWorkSize = 1; }},
        {"mode 99", [](CutoutParams& p) { p.mode = 99; }},
        {"mode -1", [](CutoutParams& p) { p.mode = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffers b = MakeDisc(40, 30, Disc{20, 15, 8}, 3, 0);
        CutoutParams params = EdgeClipParams(0, 3);
        c.edit(params);
        b.Run(params);
        // Every unknown pixel away from the last row and column leaves as 64 or 192.
        for (int32_t y = 0; y + 1 < b.height; ++y) {
            for (int32_t x = 0; x + 1 < b.width; ++x) {
                const uint8_t l = b.Label(x, y)[3];
                ASSERT_TRUE(l == 64 || l == 192) << x << "," << y << " " << int(l);
            }
        }
    }
}

TEST(DoCutout, NoUnknownPixelTouchesOnlyTheCornerRegion) {
    Buffers b = MakeDisc(40, 30, Disc{20, 15, 8}, -1, 0);  // no band: no unknown pixel
    // Soft alphas and stray colours that step 9c would reset if it ran on them.
    for (int32_t y = 0; y < b.height; ++y) {
        for (int32_t x = 0; x < b.width; ++x) {
            b.Result(x, y)[3] = 100;
            b.Result(x, y)[0] = 1;
        }
    }
    const Buffers before = b;
    b.Run(EdgeClipParams(2, 0));
    EXPECT_EQ(b.labels, before.labels);
    EXPECT_EQ(b.result, before.result);
    b.Run(EdgeClipParams(2, 3));
    // The region is columns W-3..W-2 and rows H-3..H-2 (x = W, y = H, w = h = 0 widened by 3).
    EXPECT_EQ(b.labels, before.labels);
    for (int32_t y = 0; y < b.height; ++y) {
        for (int32_t x = 0; x < b.width; ++x) {
            const bool inRegion = x >= 37 && x <= 38 && y >= 27 && y <= 28;
            const bool changed = std::memcmp(b.Result(x, y), &before.result[(size_t(y) * 40 + x) * 4], 4) != 0;
            EXPECT_EQ(changed, inRegion) << x << "," << y;
        }
    }
}

TEST(DoCutout, OnlyExactly128IsRewritten) {
    // Labels 100 and 7 are unknown to the segmentation but keep their value.
    for (int32_t border : {0, 3}) {
        SCOPED_TRACE(border);
        Buffers b = MakeDisc(48, 40, Disc{24, 20, 10}, 3, 0);
        b.Label(24, 10)[3] = 100;  // on the disc edge
        b.Label(24, 30)[3] = 7;
        b.Run(EdgeClipParams(0, border));
        EXPECT_EQ(b.Label(24, 10)[3], 100);
        EXPECT_EQ(b.Label(24, 30)[3], 7);
        EXPECT_EQ(b.Label(14, 20)[3] == 64 || b.Label(14, 20)[3] == 192, true);
    }
}

TEST(DoCutout, MaskOf128BecomesBackgroundInTheLabel) {
    // Mode 99 keeps the previous mask (128, copied without reduction): 128 is not >= 129.
    Buffers b = MakeDisc(48, 40, Disc{24, 20, 10}, 3, 128);
    b.Run(EdgeClipParams(99, 0));
    EXPECT_EQ(b.Label(14, 20)[3], 64);
    EXPECT_EQ(b.Result(14, 20)[3], 128);
}

TEST(DoCutout, WithoutAlphaBorderColoursNeverChange) {
    Buffers b = MakeDisc(64, 48, Disc{32, 24, 12}, 4, 0);
    for (int32_t y = 0; y < b.height; ++y) {
        for (int32_t x = 0; x < b.width; ++x) {
            b.Result(x, y)[1] = static_cast<uint8_t>(x + y);
        }
    }
    const Buffers before = b;
    b.Run(EdgeClipParams(0, 0));
    for (size_t p = 0; p < b.result.size(); p += 4) {
        ASSERT_EQ(std::memcmp(&b.result[p], &before.result[p], 3), 0);
        ASSERT_EQ(std::memcmp(&b.labels[p], &before.labels[p], 3), 0);
    }
}

TEST(DoCutout, SecondIterationEqualsFirst) {
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Buffers one = MakeDisc(90, 70, Disc{45, 35, 20}, 6, mode == 2 ? 255 : 0);
        Buffers two = one;
        CutoutParams params = EdgeClipParams(mode, 3);
        one.Run(params);
        params.iterations = 2;
        two.Run(params);
        EXPECT_EQ(one.labels, two.labels);
        EXPECT_EQ(one.result, two.result);
    }
}

// The results must be the same bytes in every build (host, MinGW 32 and 64 bit, any
// optimisation level): single-precision rounding as written, no contraction, no libm. This
// digest of whole calls on noisy discs was taken from the host build; the Windows build under
// Wine must reproduce it. A deliberate change of the results updates it.
TEST(DoCutout, SameBytesInEveryBuild) {
    uint64_t digest = 1469598103934665603ull;
    auto mix = [&digest](const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) {
            digest = (digest ^ b) * 1099511628211ull;
        }
    };
    for (int t = 0; t < 12; ++t) {
        const int32_t w = 60 + 37 * t;
        const int32_t h = 50 + 23 * t;
        Buffers b = MakeDisc(w, h, Disc{w / 2.0, h / 2.0, std::min(w, h) / 3.0}, 2 + t % 9, t % 3 == 2 ? 255 : 0);
        CutoutParams params = EdgeClipParams(t % 3, t % 4);
        params.maxWorkSize = 64 + 29 * t;
        b.Run(params);
        mix(b.labels);
        mix(b.result);
    }
    EXPECT_EQ(digest, 6199385713302000940ull);
}

// The library keeps working buffers from one call to the next. A call must give the same bytes
// whatever calls came before it, on one thread and with calls running at the same time on
// several: nothing a call reads may come from another call.
TEST(DoCutout, ReusedBuffersAndConcurrentCallsGiveTheSameBytes) {
    struct Case {
        Buffers input;
        CutoutParams params;
        Buffers expected;
    };
    std::vector<Case> cases;
    for (int t = 0; t < 8; ++t) {
        const int32_t w = t % 2 == 0 ? 40 + 11 * t : 400 + 40 * t;  // small and reduced in turn
        const int32_t h = t % 2 == 0 ? 30 + 7 * t : 300 + 20 * t;
        Buffers input = MakeDisc(w, h, Disc{w / 2.0, h / 2.0, std::min(w, h) / 3.0}, 3 + t % 4, t % 3 == 2 ? 255 : 0);
        CutoutParams params = EdgeClipParams(t % 3, t % 4);
        params.maxWorkSize = 100 + 40 * t;
        cases.push_back({input, params, input});
    }
    for (Case& c : cases) {
        c.expected.Run(c.params);
    }
    auto runAll = [&cases](int rotation, bool* same) {
        *same = true;
        for (size_t n = 0; n < cases.size(); ++n) {
            const Case& c = cases[(n + static_cast<size_t>(rotation)) % cases.size()];
            Buffers b = c.input;
            b.Run(c.params);
            *same = *same && b.labels == c.expected.labels && b.result == c.expected.result;
        }
    };
    bool sequential = false;
    runAll(3, &sequential);
    EXPECT_TRUE(sequential);
    bool same[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(runAll, 2 * t + 1, &same[t]);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_TRUE(same[t]) << "thread " << t;
    }
}

// A failed allocation anywhere in a call leaves both buffers as they were, and the calls after
// it give the right bytes. Each call is larger than the last, without reduction, so that every
// kept buffer has to grow; the n-th allocation of the call fails, for n = 0, 1, 2, ... until a
// call needs fewer.
TEST(DoCutout, FailedAllocationLeavesBothBuffersUnchanged) {
    int failures = 0;
    for (int n = 0;; ++n) {
        SCOPED_TRACE(n);
        const int32_t size = 340 + 3 * n;
        const Buffers input = MakeDisc(size, size, Disc{size / 2.0, size / 2.0, size / 3.0}, 6, 0);
        CutoutParams params = EdgeClipParams(1, 3);
        params.reduce = 0;
        Buffers b = input;
        cutout_test::FailAllocationsAfter(n);
        b.Run(params);
        cutout_test::StopFailingAllocations();
        if (!cutout_test::AllocationFailed()) {
            Buffers expected = input;
            expected.Run(params);
            EXPECT_EQ(b.labels, expected.labels);
            EXPECT_EQ(b.result, expected.result);
            break;
        }
        ++failures;
        ASSERT_EQ(b.labels, input.labels);
        ASSERT_EQ(b.result, input.result);
    }
    EXPECT_GT(failures, 10);
}

struct DiscCase {
    const char* name;
    int32_t width;
    int32_t height;
    Disc disc;
    double band;
    int32_t mode;
    uint8_t initialAlpha;
    int32_t alphaBorder;
    double tolerance;  // distance from the edge beyond which the alpha must be hard
};

class DiscCutout : public ::testing::TestWithParam<DiscCase> {};

// The alpha follows the disc: clearly inside opaque, clearly outside transparent, every unknown
// pixel decided. In add mode the band starts transparent, in remove mode opaque, so the cut is
// what moves it.
TEST_P(DiscCutout, AlphaFollowsTheDisc) {
    const DiscCase& c = GetParam();
    Buffers b = MakeDisc(c.width, c.height, c.disc, c.band, c.initialAlpha);
    b.Run(EdgeClipParams(c.mode, c.alphaBorder));
    int soft = 0;
    for (int32_t y = 0; y < b.height; ++y) {
        for (int32_t x = 0; x < b.width; ++x) {
            const double d = c.disc.Distance(x, y) - c.disc.radius;
            const uint8_t alpha = b.Result(x, y)[3];
            const uint8_t label = b.Label(x, y)[3];
            ASSERT_NE(label, 128) << x << "," << y;
            if (d <= -c.tolerance) {
                ASSERT_EQ(alpha, 255) << x << "," << y;
            } else if (d >= c.tolerance) {
                ASSERT_EQ(alpha, 0) << x << "," << y;
            }
            if (std::fabs(d) <= c.band) {
                ASSERT_EQ(label, alpha >= 129 ? 192 : 64) << x << "," << y;
            }
            soft += alpha != 0 && alpha != 255;
        }
    }
    if (c.alphaBorder == 0) {
        EXPECT_EQ(soft, 0);
    } else {
        EXPECT_GT(soft, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes,
    DiscCutout,
    ::testing::Values(DiscCase{"replace", 96, 96, {48, 48, 24}, 6, 0, 0, 0, 1.5},
                      DiscCase{"add", 96, 96, {48, 48, 24}, 6, 1, 0, 0, 1.5},
                      DiscCase{"remove", 96, 96, {48, 48, 24}, 6, 2, 255, 0, 1.5},
                      DiscCase{"replace, border", 96, 96, {48, 48, 24}, 6, 0, 0, 3, 5.0},
                      DiscCase{"add, border", 96, 96, {48, 48, 24}, 6, 1, 0, 3, 5.0},
                      DiscCase{"remove, border", 96, 96, {48, 48, 24}, 6, 2, 255, 3, 5.0},
                      // Large enough to be reduced to 320 pixels and pasted back bilinearly.
                      DiscCase{"replace, reduced", 720, 560, {360, 280, 200}, 12, 0, 0, 0, 4.0},
                      DiscCase{"remove, reduced, border", 720, 560, {360, 280, 200}, 12, 2, 255, 3, 8.0}),
    [](const ::testing::TestParamInfo<DiscCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

}  // namespace
