// Work region, box-average reduction, paste back and speck clean-up.
#include <gtest/gtest.h>

#include "cutout_internal.h"

namespace {

using cutout::Plane;
using cutout::Rect;

struct Full {
    Plane colour;
    Plane trimap;
    Plane mask;
    Full(int32_t w, int32_t h) : colour(w, h, 3), trimap(w, h, 1), mask(w, h, 1) {
        for (auto& t : trimap.data) {
            t = 255;
        }
    }
};

TEST(PrepareWorkRegion, CutsMarginAroundUnknownPixels) {
    struct Case {
        const char* name;
        int32_t w, h;
        std::vector<std::pair<int32_t, int32_t>> unknown;
        Rect expected;
        int32_t workW, workH;
    };
    const Case cases[] = {
        // One pixel in the middle: 65 x 65 with margin 32, below maxWorkSize so not reduced.
        {"single pixel", 1000, 800, {{500, 400}}, {468, 368, 65, 65}, 65, 65},
        // Clamped at the corner and still including the last column and row.
        {"bottom-right corner", 200, 100, {{199, 99}}, {167, 67, 33, 33}, 33, 33},
        {"top-left corner", 200, 100, {{0, 0}}, {0, 0, 33, 33}, 33, 33},
        // 1000 x 400 with reduction: s = 320 / 1000 rounds below 0.32, so 400 * s truncates to 127.
        {"reduced wide region", 1000, 400, {{0, 0}, {999, 399}}, {0, 0, 1000, 400}, 320, 127},
        // Square: the width is computed and may come out one narrower.
        {"reduced square", 1000, 1000, {{0, 0}, {999, 999}}, {0, 0, 1000, 1000}, 319, 320},
        {"reduced tall", 300, 900, {{0, 0}, {299, 899}}, {0, 0, 300, 900}, 106, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Full full(c.w, c.h);
        for (auto [x, y] : c.unknown) {
            full.trimap.At(x, y)[0] = 128;
        }
        cutout::WorkRegion work;
        Rect rect{c.w, c.h, 0, 0};
        ASSERT_TRUE(cutout::PrepareWorkRegion(full.colour, full.trimap, full.mask, work, rect, 32, true, 320));
        EXPECT_EQ(rect.x, c.expected.x);
        EXPECT_EQ(rect.y, c.expected.y);
        EXPECT_EQ(rect.w, c.expected.w);
        EXPECT_EQ(rect.h, c.expected.h);
        EXPECT_EQ(work.colour.width, c.workW);
        EXPECT_EQ(work.colour.height, c.workH);
        EXPECT_EQ(work.trimap.width, c.workW);
        EXPECT_EQ(work.mask.height, c.workH);
    }
}

TEST(PrepareWorkRegion, NoUnknownPixelReportsImageSize) {
    Full full(40, 30);
    cutout::WorkRegion work;
    Rect rect{40, 30, 0, 0};
    EXPECT_FALSE(cutout::PrepareWorkRegion(full.colour, full.trimap, full.mask, work, rect, 32, true, 320));
    EXPECT_EQ(rect.x, 40);
    EXPECT_EQ(rect.y, 30);
    EXPECT_EQ(rect.w, 0);
    EXPECT_EQ(rect.h, 0);
}

TEST(PrepareWorkRegion, ReducedTrimapKeepsOnlyAllUnknownBlocksUnknown) {
    // 4 x 1 trimap [128, 128, 128, 255] reduced to 2 x 1: the first block is all unknown, the
    // last mixes unknown and hard and becomes hard.
    Full full(4, 1);
    full.trimap.data = {128, 128, 128, 255};
    cutout::WorkRegion work;
    Rect rect{4, 1, 0, 0};
    ASSERT_TRUE(cutout::PrepareWorkRegion(full.colour, full.trimap, full.mask, work, rect, 1, true, 2));
    ASSERT_EQ(work.trimap.width, 2);
    EXPECT_EQ(work.trimap.data, (std::vector<uint8_t>{128, 255}));
}

TEST(Shrink, AveragesBlocksAndTruncates) {
    Plane source(4, 4, 1);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            source.At(x, y)[0] = static_cast<uint8_t>(10 * y + x);
        }
    }
    Plane destination;
    destination.width = 3;
    destination.height = 3;
    cutout::ShrinkMask(source, destination);
    // fx = fy = 4/3: blocks of 2 x 2 starting at 0, 1, 2; the last column takes columns 2..3.
    EXPECT_EQ(destination.data, (std::vector<uint8_t>{5, 6, 7, 15, 16, 17, 25, 26, 27}));

    Plane row(5, 1, 3);
    const uint8_t values[5] = {10, 20, 30, 40, 51};
    for (int x = 0; x < 5; ++x) {
        row.At(x, 0)[0] = values[x];
        row.At(x, 0)[2] = static_cast<uint8_t>(255 - values[x]);
    }
    Plane narrow;
    narrow.width = 2;
    narrow.height = 1;
    cutout::ShrinkImage(row, narrow);
    // fx = 2.5: block of 3 from column 0; the last column averages columns 2..4 (121 / 3).
    EXPECT_EQ(narrow.data, (std::vector<uint8_t>{20, 0, 235, 40, 0, 214}));
}

TEST(PasteMask, BilinearEnlargementIsBinary) {
    Plane work(2, 1, 1);
    work.data = {0, 255};
    Plane mask(6, 2, 1);
    for (auto& m : mask.data) {
        m = 77;
    }
    cutout::PasteMask(work, mask, Rect{1, 1, 4, 1}, true);
    // Columns 0 and 1 sample below 128 (0 and 127.5), 2 and 3 fall on the last work column.
    EXPECT_EQ(mask.data, (std::vector<uint8_t>{77, 77, 77, 77, 77, 77, 77, 0, 0, 255, 255, 77}));
}

TEST(PasteMask, SameSizeCopiesSoftValues) {
    // Reduction allowed but not needed: soft previous values survive.
    Plane work(2, 1, 1);
    work.data = {17, 200};
    Plane mask(3, 1, 1);
    cutout::PasteMask(work, mask, Rect{1, 0, 2, 1}, true);
    EXPECT_EQ(mask.data, (std::vector<uint8_t>{0, 17, 200}));
}

struct SpeckCase {
    const char* name;
    uint8_t surround;
    int32_t pixels;
    bool touchesHard;
    bool removed;
};

// A 320 x 320 work region (area 102 400): islands below 102 pixels go, holes below 1024 are
// filled, and a speck holding a hard label is never changed. Every case runs with fresh storage
// and with the storage the earlier cases used (as calls of the library reuse it).
TEST(RemoveSmallRegions, ThresholdsFromArea) {
    cutout::RegionScratch reused;
    const SpeckCase cases[] = {
        {"marked island", 0, 9, true, false},         {"3x3 island", 0, 9, false, true},
        {"101-pixel island", 0, 101, false, true},    {"102-pixel island", 0, 102, false, false},
        {"marked hole", 255, 500, true, false},       {"1023-pixel hole", 255, 1023, false, true},
        {"1024-pixel hole", 255, 1024, false, false},
    };
    for (const SpeckCase& c : cases) {
        SCOPED_TRACE(c.name);
        Plane mask(320, 320, 1);
        Plane trimap(320, 320, 1);
        for (auto& m : mask.data) {
            m = c.surround;
        }
        for (auto& t : trimap.data) {
            t = 128;
        }
        const uint8_t speck = static_cast<uint8_t>(255 - c.surround);
        for (int32_t n = 0; n < c.pixels; ++n) {
            mask.At(100 + n % 40, 100 + n / 40)[0] = speck;
        }
        if (c.touchesHard) {
            trimap.At(100, 100)[0] = speck;
        }
        Plane again = mask;
        cutout::RemoveSmallRegions(mask, trimap, 1000, 100);
        EXPECT_EQ(mask.At(100, 100)[0], c.removed ? c.surround : speck);
        EXPECT_EQ(mask.At(0, 0)[0], c.surround);
        cutout::RemoveSmallRegions(again, trimap, 1000, 100, reused);
        EXPECT_EQ(again.data, mask.data);
    }
}

TEST(RemoveSmallRegions, DiagonalNeighboursFormOneComponent) {
    // Area 25, divisor 12: islands of one pixel go, diagonal pairs (two pixels) stay.
    Plane mask(5, 5, 1);
    Plane trimap(5, 5, 1);
    for (auto& t : trimap.data) {
        t = 128;
    }
    mask.At(0, 0)[0] = 255;
    mask.At(1, 1)[0] = 255;
    mask.At(4, 0)[0] = 255;
    mask.At(3, 1)[0] = 255;
    mask.At(4, 4)[0] = 255;
    cutout::RemoveSmallRegions(mask, trimap, 12, 1000);
    EXPECT_EQ(mask.At(0, 0)[0], 255);
    EXPECT_EQ(mask.At(1, 1)[0], 255);
    EXPECT_EQ(mask.At(4, 0)[0], 255);
    EXPECT_EQ(mask.At(3, 1)[0], 255);
    EXPECT_EQ(mask.At(4, 4)[0], 0);
}

TEST(RemoveSmallRegions, SoftValuesAreLeftAlone) {
    Plane mask(10, 10, 1);
    Plane trimap(10, 10, 1);
    for (auto& t : trimap.data) {
        t = 128;
    }
    mask.At(5, 5)[0] = 128;
    mask.At(2, 2)[0] = 255;
    cutout::RemoveSmallRegions(mask, trimap, 10, 1000);
    EXPECT_EQ(mask.At(5, 5)[0], 128);
    EXPECT_EQ(mask.At(2, 2)[0], 0);
}

}  // namespace
