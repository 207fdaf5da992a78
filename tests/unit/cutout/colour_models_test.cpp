// Sampling, binary-split clustering, component fit and density.
#include <gtest/gtest.h>

#include <cmath>

#include "cutout_internal.h"

namespace {

using cutout::Component;
using cutout::Mixture;
using cutout::Plane;
using cutout::Sample;

// Red and green together hold the pixel index as c[1] * 256 + c[0], so a sample tells which pixel
// it came from: index 5 gives (5, 0), index 4999 gives (135, 19).
TEST(CollectSamples, CapsClassAtMaxSamplesEvenlySpaced) {
    // 5000 foreground pixels, colour = index: step 0.2048, first pixel always kept.
    Plane colour(100, 50, 3);
    Plane trimap(100, 50, 1);
    for (int32_t p = 0; p < 5000; ++p) {
        colour.data[p * 3] = static_cast<uint8_t>(p & 255);
        colour.data[p * 3 + 1] = static_cast<uint8_t>(p >> 8);
        // The whole trimap is 128, which counts as foreground here, so the background request at
        // the end has nothing to collect and must return an empty list.
        trimap.data[p] = 128;
    }
    const auto samples = cutout::CollectSamples(colour, trimap, false, 1024);
    ASSERT_EQ(samples.size(), 1024u);
    EXPECT_EQ(samples[0].c[0], 0);
    EXPECT_EQ(samples[0].c[1], 0);
    // The second kept pixel is the fifth one (1 - t + 5t >= 1 first at the fifth step).
    EXPECT_EQ(samples[1].c[0], 5);
    EXPECT_TRUE(cutout::CollectSamples(colour, trimap, true, 1024).empty());
}

// Red holds the x position, so the samples name their pixels. Only trimap value 0 is background:
// pixels 0 and 3 go there, while 128 and 255 both go to the foreground as pixels 1 and 2.
TEST(CollectSamples, ClassesSplitOnBackgroundValueOnly) {
    Plane colour(4, 1, 3);
    Plane trimap(4, 1, 1);
    trimap.data = {0, 128, 255, 0};
    for (int x = 0; x < 4; ++x) {
        colour.data[x * 3] = static_cast<uint8_t>(x);
    }
    // The limit of 1024 is far above the four pixels, so no sample is dropped and each list keeps
    // scan order.
    const auto fg = cutout::CollectSamples(colour, trimap, false, 1024);
    const auto bg = cutout::CollectSamples(colour, trimap, true, 1024);
    ASSERT_EQ(fg.size(), 2u);
    ASSERT_EQ(bg.size(), 2u);
    EXPECT_EQ(fg[0].c[0], 1);
    EXPECT_EQ(fg[1].c[0], 2);
    EXPECT_EQ(bg[1].c[0], 3);
}

TEST(FitComponent, FlatClassGetsFlooredCovariance) {
    // C = 0.00001 I, all eigenvalues equal, floor raises them to 0.1: inverse 10 I, det 0.001.
    std::vector<Sample> samples(10, Sample{{90, 100, 110}});
    Component c;
    float score = 0;
    float direction[3];
    cutout::FitComponent(samples.data(), 10, c, score, direction);
    EXPECT_FLOAT_EQ(c.mean[0], 90.0f);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_FLOAT_EQ(c.inverseCovariance[i][j], i == j ? 10.0f : 0.0f);
            EXPECT_FLOAT_EQ(c.covariance[i][j], i == j ? 0.1f : 0.0f);
        }
    }
    // The determinant is that of the floored covariance, 0.1 * 0.1 * 0.1 = 0.001, multiplied by 2
    // pi.
    EXPECT_FLOAT_EQ(c.logNorm, -0.5f * std::log(6.2831855f * 0.001f));
    // The score is the largest eigenvalue before flooring. It stays at 0.00001 although the stored
    // covariance has 0.1, so a flat part still scores as having almost no spread.
    EXPECT_FLOAT_EQ(score, 0.00001f);
    // The density still falls off with the distance from the mean.
    const uint8_t near[3] = {91, 100, 110};
    const uint8_t far[3] = {95, 100, 110};
    EXPECT_GT(cutout::ComponentDensity(c, near), cutout::ComponentDensity(c, far));
    // One step in red gives the quadratic term 1 * 10 * 1 = 10. The far colour, five steps away,
    // gives 25 * 10 = 250.
    EXPECT_FLOAT_EQ(cutout::ComponentDensity(c, near), std::exp(c.logNorm - 0.5f * 10.0f));
}

TEST(FitComponent, SplitDirectionIsLargestEigenvector) {
    // Spread only along green: the split direction is +-(0, 1, 0) and the score its variance.
    std::vector<Sample> samples;
    for (int g = 0; g < 8; ++g) {
        samples.push_back(Sample{{50, static_cast<uint8_t>(20 * g), 70}});
    }
    Component c;
    float score = 0;
    float direction[3];
    cutout::FitComponent(samples.data(), 8, c, score, direction);
    // An eigenvector is defined only up to its sign, so the test takes the absolute value. The
    // greens 0 to 140 have mean 70 and deviations of 10, 30, 50 and 70 on both sides.
    EXPECT_NEAR(std::fabs(direction[1]), 1.0f, 1e-6f);
    EXPECT_NEAR(direction[0], 0.0f, 1e-6f);
    EXPECT_NEAR(score, 2400.0f, 0.01f);  // sum of squared deviations 16800 / 7
}

// The result lists indices from the largest value to the smallest. Ties are pinned too: {3, 3, 1}
// gives 1 before 0, yet three equal values keep 0, 1, 2. A stable sort in its place would fail the
// first case.
TEST(OrderEigenvalues, ComparisonNetworkTies) {
    struct Case {
        float d[3];
        int order[3];
    };
    const Case cases[] = {
        {{3, 3, 1}, {1, 0, 2}}, {{1, 1, 1}, {0, 1, 2}}, {{1, 2, 3}, {2, 1, 0}}, {{3, 2, 1}, {0, 1, 2}},
        {{1, 3, 2}, {1, 2, 0}}, {{3, 1, 2}, {0, 2, 1}}, {{2, 1, 3}, {2, 0, 1}}, {{2, 3, 1}, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        int order[3];
        cutout::OrderEigenvalues(c.d, order);
        EXPECT_EQ(order[0], c.order[0]) << c.d[0] << " " << c.d[1] << " " << c.d[2];
        EXPECT_EQ(order[1], c.order[1]);
        EXPECT_EQ(order[2], c.order[2]);
    }
}

// A split counts only if both parts get at least four samples, so seven samples stay one component
// whatever K allows. K is an upper limit, and K 0 still yields one component.
TEST(SplitIntoComponents, StopsWhenAPartIsTooSmall) {
    struct Case {
        const char* name;
        std::vector<Sample> samples;
        int32_t k;
        size_t components;
    };
    const Sample red{{250, 0, 0}};
    const Sample blue{{0, 0, 250}};
    const Sample darkBlue{{0, 0, 120}};
    const Case cases[] = {
        {"7 samples, K 3", {red, red, red, blue, blue, blue, blue}, 3, 1},
        {"4 + 4 samples, K 3", {red, blue, red, blue, red, blue, red, blue}, 3, 2},
        // The sample at the cursors' meeting point is not compared and joins the second part:
        // here a blue one lands with the reds (7 + 5), and the next split cannot reach 4 + 4.
        {"meeting point", {red, blue, darkBlue, red, blue, darkBlue, red, blue, darkBlue, red, blue, darkBlue}, 3, 2},
        {"6 + 6 + 6 samples, K 3",
         {red, blue, darkBlue, red, blue, darkBlue, red, blue, darkBlue, red, blue, darkBlue, red, blue, darkBlue, red,
          blue, darkBlue},
         3,
         3},
        {"4 + 4 samples, K 1", {red, blue, red, blue, red, blue, red, blue}, 1, 1},
        {"4 + 4 samples, K 0", {red, blue, red, blue, red, blue, red, blue}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The split works on a mutable array, so each case hands it a copy and the const table
        // stays as written.
        std::vector<Sample> samples = c.samples;
        Mixture mixture;
        cutout::SplitIntoComponents(samples.data(), static_cast<int32_t>(samples.size()), c.k, mixture);
        EXPECT_EQ(mixture.size(), c.components);
    }
}

// The two clusters alternate in the input, so the split has to regroup them by colour. Cutting the
// array in half would mix them.
TEST(SplitIntoComponents, SeparatesTwoClusters) {
    std::vector<Sample> samples;
    for (int i = 0; i < 6; ++i) {
        samples.push_back(Sample{{static_cast<uint8_t>(240 + i), 10, 10}});
        samples.push_back(Sample{{10, 10, static_cast<uint8_t>(240 + i)}});
    }
    Mixture mixture;
    cutout::SplitIntoComponents(samples.data(), 12, 2, mixture);
    ASSERT_EQ(mixture.size(), 2u);
    const float r0 = mixture[0].mean[0];
    const float r1 = mixture[1].mean[0];
    // The order of the two components is not part of the contract, hence max and min. Reds 240 to
    // 245 average 242.5, and the blue cluster has red 10 throughout.
    EXPECT_NEAR(std::max(r0, r1), 242.5f, 1e-4f);
    EXPECT_NEAR(std::min(r0, r1), 10.0f, 1e-4f);
}

TEST(LearnColourModels, MissingAndSingleSampleClassesAreEmpty) {
    // No hard background: the background mixture is empty. One foreground sample (maxSamples 1):
    // no covariance can be formed, and the class gets density 0 (raised to the floor later).
    Plane colour(8, 8, 3);
    Plane trimap(8, 8, 1);
    for (size_t p = 0; p < 64; ++p) {
        // The values run from 0 to 189, so they fit a byte and give the foreground some spread in
        // red.
        colour.data[p * 3] = static_cast<uint8_t>(p * 3);
        trimap.data[p] = 128;
    }
    Mixture fg;
    Mixture bg;
    cutout::LearnColourModels(colour, trimap, 3, 3, 1024, fg, bg);
    EXPECT_FALSE(fg.empty());
    EXPECT_TRUE(bg.empty());
    // This reuses the mixtures of the first call: fg was filled there and must come back empty, so
    // old components may not survive.
    cutout::LearnColourModels(colour, trimap, 3, 3, 1, fg, bg);
    EXPECT_TRUE(fg.empty());
    const uint8_t any[3] = {1, 2, 3};
    EXPECT_EQ(cutout::MixtureDensity(fg, any), 0.0f);
}

// Equality is exact: each result must be the double-precision value rounded once to float. The
// exponents run from -87.4 to 87.4, just short of float overflow near 88.7.
TEST(FloatMath, AgreesWithDoubleLibm) {
    for (int i = -2000; i <= 2000; ++i) {
        const float x = static_cast<float>(i) * 0.0437f;
        const float expected = static_cast<float>(std::exp(static_cast<double>(x)));
        ASSERT_EQ(cutout::ExpF(x), expected) << x;
    }
    for (int i = 1; i <= 4000; ++i) {
        // The factor i % 7 + 1 makes the inputs jump about between 0.00074 and roughly 10.35, so
        // logarithms of both signs occur. Starting at 1 keeps zero out.
        const float x = static_cast<float>(i) * 0.37f * static_cast<float>(i % 7 + 1) * 1e-3f;
        const float expected = static_cast<float>(std::log(static_cast<double>(x)));
        ASSERT_EQ(cutout::LogF(x), expected) << x;
    }
    // Beyond the float range the result must saturate: exp(-200) is below the smallest subnormal
    // and exp(100) is above the largest finite float.
    EXPECT_EQ(cutout::ExpF(-200.0f), 0.0f);
    EXPECT_TRUE(std::isinf(cutout::ExpF(100.0f)));
}

}  // namespace
