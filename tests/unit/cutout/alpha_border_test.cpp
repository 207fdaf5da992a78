// Band marking, geodesic distances and soft alpha of the border.
#include <gtest/gtest.h>

#include <climits>

#include "cutout_internal.h"

namespace {

using cutout::Plane;
using cutout::Rect;

Plane Row(std::vector<uint8_t> values) {
    Plane p(static_cast<int32_t>(values.size()), 1, 1);
    p.data = std::move(values);
    return p;
}

TEST(SigmoidTable, Ends) {
    uint8_t table[256];
    cutout::SigmoidTable(table);
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[127], 126);
    EXPECT_EQ(table[128], 128);
    EXPECT_EQ(table[255], 253);
    for (int i = 1; i < 256; ++i) {
        EXPECT_LE(table[i - 1], table[i]);
    }
}

TEST(MarkBorderBand, EachPassWidensByOne) {
    struct Case {
        const char* name;
        std::vector<uint8_t> row;
        int32_t passes;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"one pass", {64, 64, 192, 192, 192}, 1, {64, 128, 128, 192, 192}},
        // The skip after a change keeps the new 128 from spreading within the sweep.
        {"two passes", {64, 64, 192, 192, 192}, 2, {128, 128, 128, 128, 192}},
        {"user labels stop it", {0, 64, 192, 255}, 3, {0, 128, 128, 255}},
        {"huge pass count", {64, 64, 64, 192, 192, 192}, INT_MAX, {128, 128, 128, 128, 128, 128}},
        {"zero passes", {64, 192}, 0, {64, 192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plane t = Row(c.row);
        cutout::MarkBorderBand(t, c.passes, Rect{0, 0, t.width, 1});
        EXPECT_EQ(t.data, c.expected);
    }
}

TEST(MarkBorderBand, VerticalSweepAndRegionLimits) {
    // 2 x 3 column pair; the region covers only column 0.
    Plane t(2, 3, 1);
    t.data = {64, 64, 192, 192, 192, 192};
    cutout::MarkBorderBand(t, 1, Rect{0, 0, 1, 3});
    EXPECT_EQ(t.data, (std::vector<uint8_t>{128, 64, 128, 192, 192, 192}));
}

TEST(BuildBandMap, MarksKnownPixelsNextToUnknownAlongRowsAndColumns) {
    Plane t(4, 5, 1);
    t.data = {255, 255, 255, 255,  //
              255, 255, 255, 255,  //
              0,   128, 255, 255,  //
              0,   0,   0,   0,    //
              0,   0,   0,   0};
    Plane band;
    cutout::BuildBandMap(t, band);
    // (2, 2) from the row pass, (1, 1) and (1, 3) from the column pass; (0, 2) touches the
    // unknown pixel too but column 0 is outside the row pass.
    EXPECT_EQ(band.data, (std::vector<uint8_t>{0, 0,   0,   0,  //
                                               0, 128, 0,   0,  //
                                               0, 255, 128, 0,  //
                                               0, 128, 0,   0,  //
                                               0, 0,   0,   0}));
}

TEST(GeodesicDistances, StepCosts) {
    // A (255, 255, 255) step costs trunc(255 * sqrt 3) + 2 = 443; a flat step costs 2.
    const Plane t = Row({0, 255, 128, 128, 128, 0, 0});
    Plane band;
    cutout::BuildBandMap(t, band);
    Plane smoothed(7, 1, 3);
    for (int x = 2; x < 7; ++x) {
        for (int c = 0; c < 3; ++c) {
            smoothed.At(x, 0)[c] = 255;
        }
    }
    std::vector<int32_t> df;
    Plane colours(7, 1, 3);
    cutout::GeodesicDistances(t, band, smoothed, 255, df, &colours);
    EXPECT_EQ(df, (std::vector<int32_t>{INT_MAX, 0, 443, 445, 447, INT_MAX, INT_MAX}));
    // Every reached pixel carries the seed's smoothed colour.
    EXPECT_EQ(colours.At(4, 0)[0], 0);
    std::vector<int32_t> db;
    cutout::GeodesicDistances(t, band, smoothed, 0, db, nullptr);
    EXPECT_EQ(db, (std::vector<int32_t>{0, INT_MAX, 6, 4, 2, 0, 0}));
}

TEST(MatteBorder, AlphaFromDistances) {
    struct Case {
        const char* name;
        std::vector<uint8_t> trimap;
        int x;
        uint8_t alpha;
    };
    const Case cases[] = {
        // Flat colour, equal distances: a = 0.5, n = 127, alpha 126.
        {"halfway", {255, 255, 128, 128, 128, 0, 0}, 3, 126},
        {"nearer foreground", {255, 255, 128, 128, 128, 0, 0}, 2, 0},  // checked below as > 128
        {"only foreground reaches", {255, 255, 128, 128, 128, 128, 128}, 4, 253},
        {"only background reaches", {0, 0, 128, 128, 128, 128, 128}, 4, 1},
        {"nothing reaches", {128, 128, 128}, 1, 126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Plane t = Row(c.trimap);
        Plane image(t.width, 1, 3);
        for (auto& v : image.data) {
            v = 100;
        }
        Plane alpha(t.width, 1, 1);
        Plane estimate(t.width, 1, 3);
        cutout::MatteBorder(image, alpha, t, estimate);
        if (c.alpha == 0) {
            EXPECT_GT(alpha.data[static_cast<size_t>(c.x)], 128);
            EXPECT_LT(alpha.data[static_cast<size_t>(c.x + 2)], 126);
        } else {
            EXPECT_EQ(alpha.data[static_cast<size_t>(c.x)], c.alpha);
        }
        for (size_t p = 0; p < t.data.size(); ++p) {
            if (t.data[p] != 128) {
                EXPECT_EQ(alpha.data[p], t.data[p]);
            } else {
                EXPECT_GT(alpha.data[p], 0);
                EXPECT_LT(alpha.data[p], 255);
            }
        }
    }
}

TEST(MatteBorder, EstimatedColour) {
    // Foreground red next to an unknown pixel; a band pixel that no foreground reaches keeps
    // F = 0 and only the scaled detail term.
    Plane t(4, 1, 1);
    t.data = {0, 255, 128, 0};
    Plane image(4, 1, 3);
    const uint8_t colours[4][3] = {{0, 0, 0}, {220, 10, 10}, {120, 60, 60}, {0, 0, 0}};
    for (int x = 0; x < 4; ++x) {
        for (int c = 0; c < 3; ++c) {
            image.At(x, 0)[c] = colours[x][c];
        }
    }
    Plane alpha(4, 1, 1);
    Plane estimate(4, 1, 3);
    cutout::MatteBorder(image, alpha, t, estimate);
    // Outside the band the estimate is the input.
    EXPECT_EQ(estimate.At(1, 0)[0], 220);
    EXPECT_EQ(estimate.At(0, 0)[0], 0);
    // The band pixel takes the propagated (smoothed) foreground colour plus alpha-scaled detail.
    Plane band;
    cutout::BuildBandMap(t, band);
    Plane smoothed;
    cutout::SmoothBand(image, smoothed, band);
    const int a = alpha.At(2, 0)[0];
    for (int c = 0; c < 3; ++c) {
        const int v = (256 * smoothed.At(1, 0)[c] + a * (image.At(2, 0)[c] - smoothed.At(2, 0)[c])) / 256;
        EXPECT_EQ(estimate.At(2, 0)[c], std::clamp(v, 0, 255)) << c;
    }
}

TEST(SmoothBand, FlatImageStaysFlatAndOnlyBandIsComputed) {
    Plane image(5, 4, 3);
    for (auto& v : image.data) {
        v = 200;
    }
    Plane band(5, 4, 1);
    band.At(0, 0)[0] = 255;
    band.At(2, 2)[0] = 128;
    Plane smoothed;
    cutout::SmoothBand(image, smoothed, band);
    EXPECT_EQ(smoothed.At(0, 0)[1], 200);
    EXPECT_EQ(smoothed.At(2, 2)[2], 200);
    EXPECT_EQ(smoothed.At(1, 1)[0], 0);
}

}  // namespace
