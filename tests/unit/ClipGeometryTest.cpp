/*
 * Tests the pixel work behind a clip on small in-memory images. A selection is normalised, opaque
 * white inside it is punched into holes in a mask, and screenshot pixels are composed into the
 * result where the mask has holes. The mask colour is computed from stored settings and blended
 * over the screenshot, and it must never equal the hole marker, or composing would take pixels
 * outside the shape. The last test covers how stored numbers map to clip shapes. Rectangles are
 * given as left, top, right, bottom, and punching and composing include the right and bottom
 * edges.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/ClipGeometry.h"
#include "base/ClipShape.h"

namespace {

TEST(ClipGeometry, DragInAnyDirectionNormalisesToTheSameRectangle) {
    const ClipRect expected{100, 50, 300, 200};
    for (const ClipRect& drag : {ClipRect{300, 200, 100, 50}, ClipRect{100, 50, 300, 200}, ClipRect{300, 50, 100, 200},
                                 ClipRect{100, 200, 300, 50}})
        EXPECT_EQ(Normalized(drag), expected);
    EXPECT_EQ(Normalized(ClipRect{5, 5, 5, 5}).Width(), 0) << "a click selects nothing";
}

// Owns the pixels and a view onto them, with a row stride equal to the width. The view holds a raw
// pointer into the vector, so a copied Image still points at the pixels of its source until
// view.pixels is set again.
struct Image {
    Image(int w, int h, uint32_t fill) : pixels(static_cast<size_t>(w) * h, fill), view{nullptr, w, h, w} {
        view.pixels = pixels.data();
    }
    std::vector<uint32_t> pixels;
    PixelView view;
};

TEST(ClipGeometry, PunchHoleTurnsOnlyOpaqueWhiteIntoHolesEdgesIncluded) {
    Image mask(6, 5, 0xA0FFFFFF);
    mask.view.at(1, 1) = kOpaqueWhite;
    mask.view.at(3, 2) = kOpaqueWhite;  // right/bottom edge of the rectangle: included
    mask.view.at(4, 2) = kOpaqueWhite;  // outside
    mask.view.at(2, 1) = 0xFEFFFFFF;    // almost opaque: untouched
    PunchHole(mask.view, ClipRect{1, 1, 3, 2});
    EXPECT_EQ(mask.view.at(1, 1), kHolePixel);
    EXPECT_EQ(mask.view.at(3, 2), kHolePixel);
    EXPECT_EQ(mask.view.at(4, 2), kOpaqueWhite);
    EXPECT_EQ(mask.view.at(2, 1), 0xFEFFFFFFu);
    EXPECT_EQ(mask.view.at(0, 0), 0xA0FFFFFFu);
}

TEST(ClipGeometry, PunchHoleSkipsPixelsOutsideTheImage) {
    Image mask(4, 3, kOpaqueWhite);
    // Reaches past all four sides, so the rectangle must be clipped to the image and every pixel
    // becomes a hole.
    PunchHole(mask.view, ClipRect{-10, -10, 100, 100});
    for (uint32_t p : mask.pixels)
        EXPECT_EQ(p, kHolePixel);
    Image untouched(4, 3, kOpaqueWhite);
    // The first rectangle starts at column 5 of a 4-pixel-wide image and the second ends at row
    // -1; neither overlaps the image, so clipping must leave nothing to punch.
    PunchHole(untouched.view, ClipRect{5, 0, 9, 2});
    PunchHole(untouched.view, ClipRect{0, -5, 3, -1});
    for (uint32_t p : untouched.pixels)
        EXPECT_EQ(p, kOpaqueWhite);
}

TEST(ClipGeometry, ComposeCopiesScreenshotPixelsWhereTheMaskHasHoles) {
    Image shot(5, 4, 0);
    // Each pixel gets its own value, y * 16 + x, so a pixel copied from the wrong place would show
    // up in the comparison.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            shot.view.at(x, y) = 0xFF000000u | static_cast<uint32_t>(y * 16 + x);
    Image mask(5, 4, 0xA0FFFFFF);
    mask.view.at(1, 1) = kHolePixel;
    mask.view.at(3, 3) = kHolePixel;  // bottom-right corner of the rectangle, included
    mask.view.at(4, 3) = kHolePixel;  // outside the rectangle: not composed
    Image result(5, 4, kClearPixel);
    ComposeMasked(result.view, shot.view, mask.view, ClipRect{1, 1, 3, 3});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool composed = (x == 1 && y == 1) || (x == 3 && y == 3);
            EXPECT_EQ(result.view.at(x, y), composed ? shot.view.at(x, y) : kClearPixel) << x << "," << y;
        }
    }
}

// The alpha comes from the low byte of the setting, or from the remembered value when the setting
// can't be used, and the colour has red and blue swapped. For example, alpha 300 is 0x12C, so 0x2C
// is used and remembered as 0x2C000000; Mask 0x55123456 at alpha 160 loses its top byte and
// becomes 0xA0563412.
TEST(ClipGeometry, MaskColourRule) {
    const struct {
        const char* name;
        MaskColorInput in;
        uint32_t remembered;
        uint32_t color;
        uint32_t rememberedAfter;
    } cases[] = {
        {"defaults", {true, 160u, 0xA0FFFFFFu}, 0xA0000000, 0xA0FFFFFF, 0xA0000000},
        {"alpha 0 hides the mask", {true, 0u, 0x00FF0000u}, 0xA0000000, 0x000000FF, 0},
        {"invisible white is not the hole marker", {true, 0u, 0xFFFFFFu}, 0xA0000000, kInvisibleWhiteMask, 0},
        {"invisible white from the memory", {false, std::nullopt, std::nullopt}, 0, kInvisibleWhiteMask, 0},
        {"invisible white without Mask", {true, 0x100u, std::nullopt}, 0xA0000000, kInvisibleWhiteMask, 0},
        {"alpha 255 is opaque", {true, 255u, 0xFFFFFFu}, 0xA0000000, 0xFFFFFFFF, 0xFF000000},
        {"only the low byte of the alpha counts", {true, 300u, 0xFFFFFFu}, 0xA0000000, 0x2CFFFFFF, 0x2C000000},
        {"packed blue becomes ARGB blue", {true, 160u, 0x00FF0000u}, 0xA0000000, 0xA00000FF, 0xA0000000},
        {"packed red", {true, 160u, 0x000000FFu}, 0xA0000000, 0xA0FF0000, 0xA0000000},
        {"top byte of Mask ignored", {true, 160u, 0x55123456u}, 0xA0000000, 0xA0563412, 0xA0000000},
        {"missing key: white at the remembered alpha", {false, 10u, 0x0u}, 0x2C000000, 0x2CFFFFFF, 0x2C000000},
        {"unreadable alpha keeps the memory", {true, std::nullopt, 0x0000FF00u}, 0x44000000, 0x4400FF00, 0x44000000},
        {"unreadable Mask: white", {true, 96u, std::nullopt}, 0xA0000000, 0x60FFFFFF, 0x60000000},
    };
    for (const auto& c : cases) {
        // ComputeMaskColor updates this in place, so each case works on its own copy and the new
        // value is compared too.
        uint32_t remembered = c.remembered;
        const uint32_t color = ComputeMaskColor(c.in, remembered);
        EXPECT_EQ(color, c.color) << c.name;
        EXPECT_NE(color, kHolePixel) << c.name << ": a mask pixel must never read as a hole";
        EXPECT_EQ(remembered, c.rememberedAfter) << c.name;
    }
}

// What the clip does with the rule: an ellipse punched into a mask of each colour composes
// only the ellipse, whatever the mask looks like. With the mask colour equal to the hole
// marker every pixel of the rectangle would be taken.
TEST(ClipGeometry, InvisibleWhiteMaskStillComposesOnlyTheShape) {
    uint32_t remembered = 0xA0000000;
    const uint32_t color = ComputeMaskColor({true, 0u, 0xFFFFFFu}, remembered);
    Image mask(9, 9, color);
    // A plus sign filled with opaque white, as a shape fill leaves it, then punched.
    for (int i = 2; i <= 6; ++i)
        mask.view.at(4, i) = mask.view.at(i, 4) = kOpaqueWhite;
    // Only the opaque white plus sign turns into holes; the rest of the rectangle keeps the mask
    // colour, which is what the corner checks below rely on.
    PunchHole(mask.view, ClipRect{2, 2, 6, 6});
    Image shot(9, 9, 0xFF102030);
    Image result(9, 9, kClearPixel);
    ComposeMasked(result.view, shot.view, mask.view, ClipRect{2, 2, 6, 6});
    EXPECT_EQ(result.view.at(4, 4), 0xFF102030u) << "inside the shape";
    EXPECT_EQ(result.view.at(2, 2), kClearPixel) << "corner of the rectangle, outside the shape";
    EXPECT_EQ(result.view.at(6, 6), kClearPixel);

    // The mask still shows nothing: blended over the screen it leaves every pixel as it was.
    Image screen(2, 1, 0xFF405060);
    BlendColorOver(screen.view, screen.view, color);
    EXPECT_EQ(screen.view.at(0, 0), 0xFF405060u);
}

// The masked screen against the blending definition, pixel by pixel: a colour over an opaque
// screenshot whose fourth byte is undefined, into another image and in place.
TEST(ClipGeometry, ColourBlendedOverTheScreenshotFollowsTheDefinition) {
    // Weighs each channel in floating point and rounds to nearest, with the result always opaque.
    // With colour 0x7F808080 over a channel of 40: (128 * 127 + 40 * 128) / 255 = 83.8, which
    // gives 84.
    auto reference = [](uint32_t d, uint32_t s) {
        const uint32_t a = s >> 24;
        uint32_t out = 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            const double blended = (((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255.0 - a)) / 255.0;
            out |= static_cast<uint32_t>(blended + 0.5) << shift;
        }
        return out;
    };
    Image shot(7, 3, 0);
    // The top byte varies from pixel to pixel to stand for the undefined fourth byte; the other
    // factors keep each channel within 0 to 255 (at most 240, 240 and 132).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            shot.view.at(x, y) =
                (static_cast<uint32_t>(x * 37 + y) << 24) | (x * 40u << 16) | (y * 120u << 8) | (x * y * 11u);
    for (uint32_t color : {0xA0FFFFFFu, 0x00000000u, kInvisibleWhiteMask, 0xFF123456u, 0x01FF00FFu, 0x7F808080u}) {
        // The fill has a top byte other than 0xFF, so a pixel that the blend skips cannot pass as
        // a result.
        Image masked(7, 3, 0xDEADBEEF);
        BlendColorOver(masked.view, shot.view, color);
        Image inPlace = shot;
        // Without this the copy's view would still point into shot, and the in-place blend would
        // overwrite the source that the expected values are computed from.
        inPlace.view.pixels = inPlace.pixels.data();
        BlendColorOver(inPlace.view, inPlace.view, color);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 7; ++x) {
                const uint32_t expected = reference(shot.view.at(x, y), color);
                EXPECT_EQ(masked.view.at(x, y), expected) << std::hex << color << " at " << x << "," << y;
                EXPECT_EQ(inPlace.view.at(x, y), expected) << std::hex << color << " at " << x << "," << y;
            }
        }
    }
    // The source is larger than the target; blending must stop at the target's 2 x 2 pixels.
    Image small(2, 2, 0);
    Image large(4, 4, 0xFF000000);
    BlendColorOver(small.view, large.view, 0xFFFFFFFF);
    EXPECT_EQ(small.pixels, std::vector<uint32_t>(4, 0xFFFFFFFFu)) << "only the common part";
}

// Packed colours hold red in the lowest byte and ARGB holds blue there, so the two swap: 0x102030
// with alpha 0xA0 becomes 0xA0302010. Without an alpha argument the result is opaque.
TEST(ClipGeometry, PackedColourToArgb) {
    EXPECT_EQ(PackedToArgb(0x000000FF), 0xFFFF0000u);
    EXPECT_EQ(PackedToArgb(0x00FF0000), 0xFF0000FFu);
    EXPECT_EQ(PackedToArgb(0xFF00FF00), 0xFF00FF00u);
    EXPECT_EQ(PackedToArgb(0x00102030, 0xA0), 0xA0302010u);
}

}  // namespace

// An unknown value falls back to Rectangle, so only IsKnownClipShapeValue tells it from a stored
// 0. 0xFFFFFFFF is tested beside -1 because the two differ as 64-bit values. Edge is a lasso shape
// but shares list index 0 with Rectangle.
TEST(ClipShapeVocabulary, StoredValuesAndTraits) {
    struct Case {
        int64_t value;
        ClipShape shape;
        bool known, handles, lasso;
        int listIndex;
    };
    const Case cases[] = {
        {0, ClipShape::Rectangle, true, true, false, 0},  {1, ClipShape::Ellipse, true, true, false, 1},
        {2, ClipShape::FreeForm, true, false, true, 2},   {3, ClipShape::Edge, true, false, true, 0},
        {4, ClipShape::Rectangle, false, true, false, 0}, {-1, ClipShape::Rectangle, false, true, false, 0},
        {0xFFFFFFFFll, ClipShape::Rectangle, false, true, false, 0},
    };
    for (const Case& c : cases) {
        const ClipShape shape = ClipShapeFromValue(c.value);
        EXPECT_EQ(shape, c.shape) << c.value;
        EXPECT_EQ(IsKnownClipShapeValue(c.value), c.known) << c.value;
        EXPECT_EQ(HasHandles(shape), c.handles) << c.value;
        EXPECT_EQ(IsLasso(shape), c.lasso) << c.value;
        EXPECT_EQ(ShapeListIndex(shape), c.listIndex) << c.value;
    }
}
