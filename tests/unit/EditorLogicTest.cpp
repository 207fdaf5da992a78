// The picture editor's window-free rules: zoom steps, typed zoom, handles, the canvas's view
// (anchor, scrolling, the pixels it shows), the clipboard's DIBV5 block, the GIF palette, the
// window geometry after a display change, the names of the saves' temporary files and the gate
// that lets a halt wait for a save.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "snipora/logic/CanvasView.h"
#include "snipora/logic/DibV5Block.h"
#include "snipora/logic/EditGeometry.h"
#include "snipora/logic/GifPalette.h"
#include "snipora/logic/HandleGeometry.h"
#include "base/PartialFile.h"
#include "snipora/logic/WriteGate.h"
#include "snipora/logic/ZoomSteps.h"
#include "../support/CaseNames.h"

namespace {

// Zoom buttons ------------------------------------------------------------------------------

struct StepCase {
    // Zoom at which the button is pressed, in whole percent. It may lie between two steps, as 123
    // does.
    int fromPercent;
    int expectedPercent;  // 0: the step is refused
};

// The product is a float and may be a rounding error away from the true zoom, which is why the
// step tests compare whole percents from zoom::Percent and not the floats themselves.
float FromPercent(int p) {
    return p * 0.01f;
}

// Runs StepIn once per case. Starts on a step (100, 150) must go on to the following one, while
// starts between steps (120, 175) stop at the nearest step above.
class ZoomInTest : public testing::TestWithParam<StepCase> {};
TEST_P(ZoomInTest, GoesToTheNextHalfStepAbove) {
    const auto next = zoom::StepIn(FromPercent(GetParam().fromPercent));
    // A refused step comes back as an empty optional, so it has to be checked before value() is
    // called, which would throw on it.
    if (GetParam().expectedPercent == 0)
        EXPECT_FALSE(next.has_value());
    else
        EXPECT_EQ(zoom::Percent(next.value()), GetParam().expectedPercent);
}
// The top of the range is covered from three sides: 750 takes the last full step, 799 moves by a
// single percent to 800, and 800 itself has nowhere left to go.
INSTANTIATE_TEST_SUITE_P(Steps, ZoomInTest,
                         testing::Values(StepCase{100, 150}, StepCase{150, 200}, StepCase{120, 150},
                                         StepCase{175, 200}, StepCase{50, 100}, StepCase{123, 150},
                                         StepCase{750, 800}, StepCase{799, 800}, StepCase{800, 0}),
    testsupport::CaseNumber());

// The mirror of ZoomInTest with StepOut. It needs its own table because a start between steps goes
// the other way: 120 goes in to 150 but out to 100.
class ZoomOutTest : public testing::TestWithParam<StepCase> {};
TEST_P(ZoomOutTest, GoesToTheNextHalfStepBelow) {
    const auto next = zoom::StepOut(FromPercent(GetParam().fromPercent));
    if (GetParam().expectedPercent == 0)
        EXPECT_FALSE(next.has_value());
    else
        EXPECT_EQ(zoom::Percent(next.value()), GetParam().expectedPercent);
}
// At the bottom 51 still steps to 50, and 50 is refused. Together with the refusal at 800 this
// gives the closed range of 50 to 800 percent.
INSTANTIATE_TEST_SUITE_P(Steps, ZoomOutTest,
                         testing::Values(StepCase{100, 50}, StepCase{120, 100}, StepCase{150, 100},
                                         StepCase{175, 150}, StepCase{800, 750}, StepCase{51, 50},
                                         StepCase{50, 0}),
    testsupport::CaseNumber());

// Feeds each returned zoom straight back in, so a rounding error that grew from step to step would
// show up as an extra, missing or wrong stop. Both loops end on the empty optional, so they also
// depend on the refusal at each limit.
TEST(ZoomStepsTest, RepeatedStepsWalkEveryHalfStepWithoutDrift) {
    float z = 0.5f;
    std::vector<int> seen;
    while (auto next = zoom::StepIn(z)) {
        z = *next;
        seen.push_back(zoom::Percent(z));
    }
    // From 50 % the stops are 100, 150 and so on up to 800, which is (800 - 100) / 50 + 1 = 15.
    // The assertion stops the test on a mismatch, so front() and back() are not reached with an
    // empty list.
    ASSERT_EQ(seen.size(), 15u);
    EXPECT_EQ(seen.front(), 100);
    EXPECT_EQ(seen.back(), 800);
    while (auto next = zoom::StepOut(z))
        z = *next;
    EXPECT_EQ(zoom::Percent(z), 50);
}

// Unlike the buttons, a pinch at a limit is not refused: PinchStep returns a plain zoom, and at
// 800 % or 50 % that is the limit itself. A step from 795 % ends on 800 % exactly, and one from
// 100 % reads as 110 %.
TEST(ZoomStepsTest, PinchHoldsAtTheLimits) {
    EXPECT_FLOAT_EQ(zoom::PinchStep(8.0f, true), 8.0f);
    EXPECT_FLOAT_EQ(zoom::PinchStep(7.95f, true), 8.0f);
    EXPECT_FLOAT_EQ(zoom::PinchStep(0.5f, false), 0.5f);
    EXPECT_EQ(zoom::Percent(zoom::PinchStep(1.0f, true)), 110);
}

// Typed zoom --------------------------------------------------------------------------------

struct TypedCase {
    // What the user typed, passed on unchanged with any sign, blank or percent character in it.
    const wchar_t* text;
    int expected;
};
class TypedZoomTest : public testing::TestWithParam<TypedCase> {};
TEST_P(TypedZoomTest, ParsesOrKeepsTheCurrentPercent) {
    // 175 plays the current zoom. It is neither limit and no text in the table spells it, so a
    // result of 175 can come from a rejected text but not from clamping.
    EXPECT_EQ(zoom::ParseTypedPercent(GetParam().text, 175), GetParam().expected) << GetParam().text;
}
// Digits with at most one percent sign at the end are a number, and a number out of range is
// clamped: 9 and 0 give 50, 9999 gives 800. The twenty-digit text must also end at 800, so the
// parser may not overflow on the way. Signs, inner blanks, a doubled or leading percent sign and
// text without digits keep the current value.
INSTANTIATE_TEST_SUITE_P(Texts, TypedZoomTest,
                         testing::Values(TypedCase{L"123%", 123}, TypedCase{L"123", 123}, TypedCase{L"9", 50},
                                         TypedCase{L"9999", 800}, TypedCase{L"99999999999999999999", 800},
                                         TypedCase{L"0", 50}, TypedCase{L"abc", 175}, TypedCase{L"", 175},
                                         TypedCase{L"%", 175}, TypedCase{L"-5", 175}, TypedCase{L"+5", 175},
                                         TypedCase{L"12%%", 175}, TypedCase{L"1 2", 175},
                                         TypedCase{L"%12", 175}),
    testsupport::CaseNumber());

// Handles -------------------------------------------------------------------------------------

const ClipRect kRect{100, 100, 300, 200};  // midpoints (200, 150)

struct HitCase {
    int x, y;
    // False stands for the ellipse, which offers the four edge midpoints and no corner handles.
    bool corners;
    handles::Handle expected;
};
// All points are tested against kRect, so the expected handles follow from its corners and from
// the midpoints (200, 100), (300, 150), (200, 200) and (100, 150).
class HitTestTest : public testing::TestWithParam<HitCase> {};
TEST_P(HitTestTest, FindsTheHandle) {
    const HitCase& c = GetParam();
    EXPECT_EQ(handles::HitTest(c.x, c.y, kRect, c.corners), c.expected) << c.x << "," << c.y;
}
// A handle reaches 12 pixels on each axis, inclusive: (312, 162) is 12 and 12 from the right
// midpoint and hits, (313, 150) misses. (102, 130) is near the left edge but 20 from its midpoint
// and 30 from the corner, so it moves the clip. For the ellipse with centre (200, 150) and radii
// 100 and 50, (102, 102) gives 0.96 + 0.92, above 1 and outside, while (150, 130) gives 0.25 +
// 0.16 and is inside.
INSTANTIATE_TEST_SUITE_P(
    Points, HitTestTest,
    testing::Values(HitCase{300, 150, true, handles::kRight}, HitCase{312, 162, true, handles::kRight},
                    HitCase{313, 150, true, handles::kNone}, HitCase{88, 150, true, handles::kLeft},
                    HitCase{200, 100, true, handles::kTop}, HitCase{200, 212, true, handles::kBottom},
                    HitCase{100, 100, true, handles::kTopLeft}, HitCase{300, 100, true, handles::kTopRight},
                    HitCase{100, 200, true, handles::kBottomLeft}, HitCase{310, 205, true, handles::kBottomRight},
                    HitCase{150, 130, true, handles::kMove}, HitCase{102, 130, true, handles::kMove},
                    HitCase{50, 50, true, handles::kNone},
                    // The ellipse: no corner handles, and its bounding box's corners do not move it.
                    HitCase{95, 95, false, handles::kNone}, HitCase{102, 102, false, handles::kNone},
                    HitCase{300, 150, false, handles::kRight}, HitCase{150, 130, false, handles::kMove}),
    testsupport::CaseNumber());

TEST(HitTestTest, EdgeMidpointsWinOverCornersOnASmallRectangle) {
    // On a 20-pixel rectangle every corner is within reach of a midpoint: the midpoints come first.
    EXPECT_EQ(handles::HitTest(100, 100, ClipRect{100, 100, 120, 120}, true), handles::kLeft);
}

// The two diagonal cursors are easy to swap: top-left needs the one running from north-west to
// south-east, bottom-left the other. Off every handle the plain arrow is expected.
TEST(HitTestTest, CursorsFollowTheHandles) {
    EXPECT_EQ(handles::CursorFor(handles::kTopLeft), handles::Cursor::SizeNWSE);
    EXPECT_EQ(handles::CursorFor(handles::kBottomLeft), handles::Cursor::SizeNESW);
    EXPECT_EQ(handles::CursorFor(handles::kTop), handles::Cursor::SizeNS);
    EXPECT_EQ(handles::CursorFor(handles::kLeft), handles::Cursor::SizeWE);
    EXPECT_EQ(handles::CursorFor(handles::kMove), handles::Cursor::SizeAll);
    EXPECT_EQ(handles::CursorFor(handles::kNone), handles::Cursor::Arrow);
}

// One drag from press to the last mouse move. The moves are absolute pointer positions, not
// offsets, and expectedHandle is what is held at the end, which differs from the pressed handle
// once an edge has crossed its opposite.
struct DragCase {
    const char* name;
    handles::Handle handle;
    int startX, startY;
    std::vector<std::pair<int, int>> moves;
    ClipRect expected;
    handles::Handle expectedHandle;
};
class DragTest : public testing::TestWithParam<DragCase> {};
TEST_P(DragTest, MovesTheEdges) {
    const DragCase& c = GetParam();
    handles::HandleDrag drag;
    // The rectangle has to be in place before Begin, since the drag works on its own copy and the
    // test reads the result back from there.
    drag.rect = kRect;
    drag.Begin(c.handle, c.startX, c.startY);
    // All moves go to the same HandleDrag, so a second move starts from the rectangle and the
    // handle the first one left behind. The bounds of 640 x 480 are the image in which the clip
    // must stay.
    for (auto [x, y] : c.moves)
        drag.Drag(x, y, 640, 480);
    EXPECT_EQ(drag.rect, c.expected) << c.name;
    EXPECT_EQ(drag.handle, c.expectedHandle) << c.name;
    // Checked on top of the exact rectangle because the rest of the editor's geometry reads left
    // and top as the smaller edges. Crossing must swap the edges, not leave them inverted.
    EXPECT_LE(drag.rect.left, drag.rect.right);
    EXPECT_LE(drag.rect.top, drag.rect.bottom);
}
// When an edge crosses, the old opposite edge stays and the held one takes over its role: top
// dragged to 260 past bottom 200 gives 200 to 260 with kBottom held, and the next move to 280
// lengthens the bottom. Moves work from the previous pointer position: going to 700 stops the
// 200-wide clip at 440, and 10 pixels back gives 430, although the pointer is still 540 right of
// where it was pressed.
INSTANTIATE_TEST_SUITE_P(
    Drags, DragTest,
    testing::Values(
        DragCase{"top inward", handles::kTop, 200, 100, {{200, 120}}, {100, 120, 300, 200}, handles::kTop},
        DragCase{"top across bottom", handles::kTop, 200, 100, {{200, 260}}, {100, 200, 300, 260}, handles::kBottom},
        DragCase{"top across and on", handles::kTop, 200, 100, {{200, 260}, {200, 280}}, {100, 200, 300, 280},
                 handles::kBottom},
        DragCase{"left across right", handles::kLeft, 100, 150, {{350, 150}}, {300, 100, 350, 200}, handles::kRight},
        DragCase{"corner across both", handles::kTopLeft, 100, 100, {{400, 250}}, {300, 200, 400, 250},
                 handles::kBottomRight},
        DragCase{"corner across one", handles::kBottomRight, 300, 200, {{50, 250}}, {50, 100, 100, 250},
                 handles::kBottomLeft},
        DragCase{"resize beyond the image", handles::kBottomRight, 300, 200, {{900, 700}}, {100, 100, 640, 480},
                 handles::kBottomRight},
        DragCase{"resize beyond the origin", handles::kTopLeft, 100, 100, {{-50, -20}}, {0, 0, 300, 200},
                 handles::kTopLeft},
        DragCase{"move", handles::kMove, 150, 150, {{160, 140}, {170, 150}}, {120, 100, 320, 200}, handles::kMove},
        DragCase{"move flush right", handles::kMove, 150, 150, {{700, 150}}, {440, 100, 640, 200}, handles::kMove},
        DragCase{"move flush bottom-left", handles::kMove, 150, 150, {{-200, 900}}, {0, 380, 200, 480},
                 handles::kMove},
        DragCase{"move back after the stop", handles::kMove, 150, 150, {{700, 150}, {690, 150}},
                 {430, 100, 630, 200}, handles::kMove},
        // Dropped exactly on the opposite edge, the clip keeps a pixel instead of vanishing.
        DragCase{"left onto right", handles::kLeft, 100, 150, {{300, 150}}, {299, 100, 300, 200}, handles::kLeft},
        DragCase{"right onto left", handles::kRight, 300, 150, {{100, 150}}, {100, 100, 101, 200}, handles::kRight},
        DragCase{"top onto bottom", handles::kTop, 200, 100, {{200, 200}}, {100, 199, 300, 200}, handles::kTop},
        DragCase{"bottom onto top", handles::kBottom, 200, 200, {{200, 100}}, {100, 100, 300, 101}, handles::kBottom},
        DragCase{"corner onto the opposite corner", handles::kBottomRight, 300, 200, {{100, 100}},
                 {100, 100, 101, 101}, handles::kBottomRight},
        DragCase{"across, then back onto the edge", handles::kLeft, 100, 150, {{350, 150}, {300, 150}},
                 {300, 100, 301, 200}, handles::kRight}),
    testsupport::CaseNumber());

// Complements the table above with long runs: crossings, returns and landings on an edge follow
// each other without a reset, so a state reached by one move is the start of the next.
TEST(DragTest, NoSequenceOfMovesEmptiesTheClip) {
    // Every handle walked over a grid of points around and onto the rectangle's edges.
    const handles::Handle all[] = {handles::kTop,     handles::kBottom,   handles::kLeft,       handles::kRight,
                                   handles::kTopLeft, handles::kTopRight, handles::kBottomLeft, handles::kBottomRight};
    // A new drag per handle keeps a failure attributable to the handle named in the message, at
    // least as the one the run began with.
    for (handles::Handle h : all) {
        handles::HandleDrag drag;
        drag.rect = kRect;
        drag.Begin(h, 200, 150);
        // The grid has 10 rows and 8 columns and includes y 100 and 200 and x 100 and 300, the
        // original edges, because landing exactly on an edge is where a side could shrink to zero.
        for (int y = 60; y <= 240; y += 20)
            for (int x = 60; x <= 340; x += 40) {
                drag.Drag(x, y, 640, 480);
                // A fatal assertion is used because the following moves build on this rectangle
                // and would only repeat the same failure.
                ASSERT_GE(drag.rect.Width(), 1) << "handle " << h << " at " << x << "," << y;
                ASSERT_GE(drag.rect.Height(), 1) << "handle " << h << " at " << x << "," << y;
            }
    }
}

// CF_DIBV5 ------------------------------------------------------------------------------------

TEST(DibV5BlockTest, HeaderAndBottomUpRowsWithWhiteUnderTransparency) {
    // 2 × 2, stride padded to 3 pixels: top row red and transparent black, bottom row blue and a
    // half-transparent green.
    const uint32_t image[] = {0xFFFF0000, 0x00000000, 0xDEADBEEF, 0xFF0000FF, 0x8000FF00, 0xDEADBEEF};
    // The last argument is the row stride in bytes: three pixels of four bytes. The 0xDEADBEEF
    // values sit in the padding column and are not part of the picture.
    const auto block = dibv5::Build(reinterpret_cast<const uint8_t*>(image), 2, 2, 12);
    // 124 bytes of BITMAPV5HEADER, then two rows of 12 bytes each.
    ASSERT_EQ(block.size(), 124u + 24u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kSize), 124u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kWidth), 2u);
    // A positive height is how a DIB says that its rows run from the bottom up, so the sign must
    // match the row order checked below.
    EXPECT_EQ(static_cast<int32_t>(dibv5::ReadU32(block, dibv5::kHeight)), 2);
    // Both fields are 16 bits wide and are read here as one little-endian value. The shift binds
    // tighter than the or, giving 0x00200001.
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kPlanes), 1u | 32u << 16);  // planes, then bit count
    // 3 is BI_BITFIELDS: the channel layout is taken from the four masks, so they have to describe
    // the same ARGB order as the pixels.
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kCompression), 3u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kSizeImage), 24u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kRedMask), 0x00FF0000u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kGreenMask), 0x0000FF00u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kBlueMask), 0x000000FFu);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kAlphaMask), 0xFF000000u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kCsType), 0x57696E20u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kIntent), 4u);
    // The remaining fields must be zero: resolution and colour counts at 24 to 36, the start of
    // the colour endpoints at 60, the gammas at 96 to 104, and profile data, profile size and the
    // reserved field at 112 to 120.
    for (size_t offset : {24u, 28u, 32u, 36u, 60u, 96u, 100u, 104u, 112u, 116u, 120u})
        EXPECT_EQ(dibv5::ReadU32(block, offset), 0u) << offset;
    // Bottom row first.
    EXPECT_EQ(dibv5::ReadU32(block, 124), 0xFF0000FFu);
    // Partial alpha passes through unchanged: the green is neither blended nor premultiplied.
    EXPECT_EQ(dibv5::ReadU32(block, 128), 0x8000FF00u);
    // The image's top row begins one stride after the first row of the block, at 124 + 12 = 136.
    EXPECT_EQ(dibv5::ReadU32(block, 136), 0xFFFF0000u);
    // A fully transparent pixel keeps its zero alpha but has its colour set to white, so a program
    // that ignores alpha shows white there and not black.
    EXPECT_EQ(dibv5::ReadU32(block, 140), 0x00FFFFFFu);
}

// Checks that header and rows can be written separately and in any order and still give, byte for
// byte, what a single Write gives.
TEST(DibV5BlockTest, WrittenInPartsItIsTheSameBlock) {
    // 3 × 5 in a source whose rows are padded, into a block with rows of its own width.
    std::vector<uint32_t> image(4 * 5);
    // Every third pixel, starting with 0, gets alpha zero and the others are opaque. The
    // multiplier puts a different colour in each pixel; at most 19 * 0x010203 = 0x132639, it never
    // reaches the alpha byte.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = (i % 3 ? 0xFF000000u : 0u) | static_cast<uint32_t>(i * 0x010203);
    const auto* rows = reinterpret_cast<const uint8_t*>(image.data());
    // The whole block starts as zeros and the parts as 0xCC, so a byte that no call writes differs
    // between the two and fails the comparison.
    std::vector<uint8_t> whole(dibv5::Size(3, 5, 12)), parts(whole.size(), 0xCC);
    // 16 is the stride of the source in bytes, four pixels, and 12 that of the block, three
    // pixels, so the padding pixel is dropped from each row.
    ASSERT_TRUE(dibv5::Write(rows, 3, 5, 16, 12, whole.data(), whole.size()));
    // The last two arguments are a half-open range of rows: 2 to 5 here and 0 to 2 below cover all
    // five rows once. The later rows go first, and the header between them, to show that no call
    // relies on another.
    ASSERT_TRUE(dibv5::WriteRows(rows, 3, 5, 16, 12, parts.data(), parts.size(), 2, 5));
    ASSERT_TRUE(dibv5::WriteHeader(3, 5, 12, parts.data(), parts.size()));
    ASSERT_TRUE(dibv5::WriteRows(rows, 3, 5, 16, 12, parts.data(), parts.size(), 0, 2));
    EXPECT_EQ(parts, whole);
    // Row 0 of the block is the image's last row; zero alpha reads as white.
    EXPECT_EQ(dibv5::ReadU32(whole, dibv5::kSizeImage), 60u);
    // The image's last row starts at index 4 * 4 = 16. Since 16 % 3 is 1 that pixel is opaque, so
    // the value itself is expected.
    EXPECT_EQ(dibv5::ReadU32(whole, 124), image[16] == 0 ? 0x00FFFFFFu : image[16]);
    // The fifth row of the block, second pixel, is the second pixel of the image's first row: 124
    // + 48 + 4 = 176.
    EXPECT_EQ(dibv5::ReadU32(whole, 124 + 4 * 12 + 4), image[1]);
    // Row 6 does not exist in an image of five, and in the next check the buffer is one byte
    // short. Both must be refused by the return value.
    EXPECT_FALSE(dibv5::WriteRows(rows, 3, 5, 16, 12, parts.data(), parts.size(), 3, 6));
    EXPECT_FALSE(dibv5::Write(rows, 3, 5, 16, 12, parts.data(), parts.size() - 1));
}

// The source is a single pixel, so each call has to be refused from its measures alone, before any
// row is read. In the last one 2^15 rows of 2^17 bytes make 2^32, one more than a 32-bit size
// field can hold.
TEST(DibV5BlockTest, RefusesEmptyAndOverflowingImages) {
    const uint32_t pixel = 0;
    EXPECT_TRUE(dibv5::Build(reinterpret_cast<const uint8_t*>(&pixel), 0, 1, 4).empty());
    EXPECT_TRUE(dibv5::Build(reinterpret_cast<const uint8_t*>(&pixel), 1, 0, 4).empty());
    EXPECT_TRUE(dibv5::Build(reinterpret_cast<const uint8_t*>(&pixel), 2, 1, 4).empty());  // stride too small
    EXPECT_TRUE(dibv5::Build(reinterpret_cast<const uint8_t*>(&pixel), 1 << 15, 1 << 15, 1 << 17).empty());
}

// GIF palette ---------------------------------------------------------------------------------

TEST(GifPaletteTest, FewColoursAreKeptExactlyOnWhite) {
    // Four pixels but three results: an opaque colour that occurs twice, a fully transparent pixel
    // and a half-transparent black. GIF has no partial alpha, so the blending with white happens
    // before colours are counted.
    const uint32_t image[] = {0xFF102030, 0x00000000, 0x80000000, 0xFF102030};
    const gif::IndexedImage out = gif::Quantize(image, 2, 2, 2);
    ASSERT_EQ(out.indices.size(), 4u);
    // Colours are looked up through the index, so the test does not depend on the order of the
    // palette.
    EXPECT_EQ(out.palette[out.indices[0]], 0xFF102030u);
    EXPECT_EQ(out.palette[out.indices[1]], 0xFFFFFFFFu);  // transparent becomes white
    // With alpha 128 over white, 255 * (255 - 128) / 255 = 127 remains in each channel, which is
    // 0x7F.
    EXPECT_EQ(out.palette[out.indices[2]], 0xFF7F7F7Fu);  // half black over white
    EXPECT_EQ(out.indices[3], out.indices[0]);
    EXPECT_EQ(out.palette.size(), 3u);
}

TEST(GifPaletteTest, ManyColoursStayCloseToTheOriginal) {
    // A smooth 256 × 64 gradient over red and green with a blue ramp: 16384 colours.
    const int w = 256, h = 64;
    // Red follows x and green follows y, so no two pixels share a colour and the palette of 256
    // cannot hold them exactly.
    std::vector<uint32_t> image(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image[y * w + x] = 0xFF000000u | x << 16 | (y * 4) << 8 | ((x + y) & 0xFF);
    const gif::IndexedImage out = gif::Quantize(image.data(), w, h, w);
    // 256 is the most a GIF colour table holds. The lower bound after it catches a quantizer that
    // leaves much of the table unused, which would cost quality without breaking the format.
    ASSERT_LE(out.palette.size(), 256u);
    EXPECT_GT(out.palette.size(), 200u);
    double worst = 0, total = 0;
    for (int i = 0; i < w * h; ++i) {
        const uint32_t a = image[i], b = out.palette[out.indices[i]];
        double d = 0;
        // The shifts select blue, green and red; alpha is left out of the distance because the
        // source is opaque throughout.
        for (int s : {0, 8, 16}) {
            const int diff = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
            d += diff * diff;
        }
        worst = std::max(worst, d);
        total += d;
    }
    // Both limits are squared because the distances are: the mean of squares must stay below 144.
    // The second limit guards single pixels, since a few very bad ones would vanish in an average
    // over 16384.
    EXPECT_LT(total / (w * h), 12.0 * 12.0);  // mean error below 12 levels
    EXPECT_LT(worst, 48.0 * 48.0);
}

// Window geometry -----------------------------------------------------------------------------

TEST(EditGeometryTest, DefaultRectangleIsCutToTheWorkAreaWhenTooTall) {
    // The first argument to DefaultWindowRect is position and size, the 16 and 39 are what the
    // window adds around them, and the result is a rectangle of edges.
    const ClipRect bottomTaskbar{0, 0, 1920, 1040};
    // 10 + 800 + 16 = 826 and 20 + 600 + 39 = 659, which needs no cut.
    EXPECT_EQ(editgeom::DefaultWindowRect({10, 20, 800, 600}, 16, 39, bottomTaskbar), (ClipRect{10, 20, 826, 659}));
    // 1100 + 39 = 1139 is more than the work area's height of 1040. The height is cut to that
    // value and the position kept, so the bottom is 20 + 1040 = 1060.
    EXPECT_EQ(editgeom::DefaultWindowRect({10, 20, 800, 1100}, 16, 39, bottomTaskbar), (ClipRect{10, 20, 826, 1060}));
    // A taskbar at the side takes width, not height: the window keeps the screen's height
    // (with its height taken as the taskbar's "height", the window shrank to its caption).
    const ClipRect rightTaskbar{0, 0, 1860, 1080};
    // The same window against a work area 1080 high: the bottom is 20 + 1080 = 1100, and the width
    // stays at 816.
    EXPECT_EQ(editgeom::DefaultWindowRect({10, 20, 800, 1100}, 16, 39, rightTaskbar), (ClipRect{10, 20, 826, 1100}));
}

// The canvas is given as position and size, and its bottom may not pass the work area's bottom
// less the 39 pixels passed in. 80 + 620 = 700 fits; 80 + 1000 = 1080 is cut to 1040 - 39 = 1001,
// or to 1080 - 39 = 1041 in the taller area. The left and right edges are not touched.
TEST(EditGeometryTest, CanvasEndsInsideTheWorkArea) {
    EXPECT_EQ(editgeom::CanvasRect({0, 80, 1080, 620}, 39, {0, 0, 1920, 1040}), (ClipRect{0, 80, 1080, 700}));
    EXPECT_EQ(editgeom::CanvasRect({0, 80, 1080, 1000}, 39, {0, 0, 1920, 1040}), (ClipRect{0, 80, 1080, 1001}));
    EXPECT_EQ(editgeom::CanvasRect({0, 80, 1080, 1000}, 39, {60, 0, 1920, 1080}), (ClipRect{0, 80, 1080, 1041}));
}

// One display change: the new screen, the window rectangles remembered for both orientations, and
// the flag for a narrow window on a landscape screen as it was before and should be afterwards.
struct FitCase {
    const char* name;
    int screenW, screenH;
    ClipRect work;  // empty: the screen less a 40-pixel taskbar at the bottom
    // Both are set in every case although the screen's orientation decides which is used, so a
    // mix-up of the two shows in the result.
    ClipRect landscape, portrait;
    bool narrowBefore;
    ClipRect expected;
    bool center, narrowAfter;
};
class FitToScreenTest : public testing::TestWithParam<FitCase> {};
TEST_P(FitToScreenTest, PlacesTheWindow) {
    const FitCase& c = GetParam();
    editgeom::FitInput in;
    in.screenWidth = c.screenW;
    in.screenHeight = c.screenH;
    // An empty work rectangle has zero width, which selects the usual bottom taskbar. Cases with a
    // taskbar elsewhere give the rectangle in full.
    in.workArea = c.work.Width() > 0 ? c.work : ClipRect{0, 0, c.screenW, c.screenH - 40};
    in.landscapeRect = c.landscape;
    in.portraitRect = c.portrait;
    // The defaults are the same for all cases: 1000 wide in landscape, 600 in portrait. The
    // expected sizes in the table that match no remembered window come from here.
    in.defaultLandscapeRect = {0, 0, 1000, 700};
    in.defaultPortraitRect = {0, 0, 600, 900};
    in.narrowInLandscape = c.narrowBefore;
    const editgeom::FitResult r = editgeom::FitToScreen(in);
    EXPECT_EQ(r.rect, c.expected) << c.name;
    EXPECT_EQ(r.centerNeeded, c.center) << c.name;
    EXPECT_EQ(r.narrowInLandscape, c.narrowAfter) << c.name;
    // Whatever was remembered, the window ends inside the work area.
    EXPECT_GE(r.rect.left, in.workArea.left) << c.name;
    EXPECT_GE(r.rect.top, in.workArea.top) << c.name;
    EXPECT_LE(r.rect.right, in.workArea.right) << c.name;
    EXPECT_LE(r.rect.bottom, in.workArea.bottom) << c.name;
}
// On 900 x 800 neither the remembered 1400 nor the default 1000 fits the width, so the portrait
// default is used, its 900 cut to 760, and the narrow flag is set. Once a wide screen returns,
// that flag brings back the landscape default. A side taskbar can trigger the same: 1060 - 62 =
// 998 is below 1000. A window that is just moved keeps its size and asks for no centring: 900 to
// 1900 becomes 366 to 1366.
INSTANTIATE_TEST_SUITE_P(
    Screens, FitToScreenTest,
    testing::Values(
        FitCase{"remembered landscape fits", 1920, 1080, {}, {50, 50, 1050, 750}, {0, 0, 600, 900}, false,
                {50, 50, 1050, 750}, false, false},
        FitCase{"remembered too wide", 1280, 1024, {}, {0, 0, 1400, 700}, {0, 0, 600, 900}, false, {0, 0, 1000, 700},
                true, false},
        FitCase{"landscape narrower than the wide default", 900, 800, {}, {0, 0, 1400, 700}, {0, 0, 600, 900}, false,
                {0, 0, 600, 760}, true, true},
        FitCase{"wide again", 1920, 1080, {}, {0, 0, 600, 900}, {0, 0, 600, 900}, true, {0, 0, 1000, 700}, true,
                false},
        FitCase{"portrait remembered", 1080, 1920, {}, {0, 0, 1000, 700}, {5, 5, 605, 905}, false, {5, 5, 605, 905},
                false, false},
        FitCase{"portrait too tall", 768, 850, {}, {0, 0, 1000, 700}, {0, 0, 600, 900}, false, {0, 0, 600, 810}, true,
                false},
        // Remembered on a larger screen: moved back onto the smaller one at its size.
        FitCase{"remembered beyond the right and bottom", 1366, 768, {}, {900, 400, 1900, 1000}, {0, 0, 600, 900},
                false, {366, 128, 1366, 728}, false, false},
        FitCase{"remembered left of and above the screen", 1920, 1080, {}, {-700, -300, 300, 400}, {0, 0, 600, 900},
                false, {0, 0, 1000, 700}, false, false},
        FitCase{"remembered below the screen and too tall", 1366, 768, {}, {100, 900, 1100, 1800}, {0, 0, 600, 900},
                false, {100, 0, 1100, 728}, true, false},
        // A taskbar at the left or right takes width: the window keeps its height and moves
        // off the taskbar.
        FitCase{"taskbar at the left", 1920, 1080, {62, 0, 1920, 1080}, {0, 0, 1000, 700}, {0, 0, 600, 900}, false,
                {62, 0, 1062, 700}, false, false},
        FitCase{"taskbar at the right", 1920, 1080, {0, 0, 1858, 1080}, {900, 100, 1900, 800}, {0, 0, 600, 900},
                false, {858, 100, 1858, 800}, false, false},
        FitCase{"taskbar at the right, window too tall", 1080, 1920, {0, 0, 1018, 1920}, {0, 0, 1000, 700},
                {500, 10, 1100, 2010}, false, {418, 10, 1018, 1920}, true, false},
        FitCase{"taskbar at the top", 1920, 1080, {0, 40, 1920, 1080}, {50, 0, 1050, 700}, {0, 0, 600, 900}, false,
                {50, 40, 1050, 740}, false, false},
        FitCase{"side taskbar narrows the screen below the wide default", 1060, 1000, {62, 0, 1060, 1000},
                {0, 0, 1000, 700}, {0, 0, 600, 900}, false, {62, 0, 662, 900}, true, true}),
    testsupport::CaseNumber());

// The size survives in every case: 1300 to 1400 shifts left by 34 and 700 to 750 up by 22, just
// enough to touch the edges. For a window larger than the area, right and bottom stay outside,
// because the top-left corner has priority.
TEST(EditGeometryTest, KeepInsideMovesWithoutResizing) {
    const ClipRect work{0, 0, 1366, 728};
    EXPECT_EQ(editgeom::KeepInside({10, 10, 110, 60}, work), (ClipRect{10, 10, 110, 60}));
    EXPECT_EQ(editgeom::KeepInside({1300, 700, 1400, 750}, work), (ClipRect{1266, 678, 1366, 728}));
    EXPECT_EQ(editgeom::KeepInside({-50, -20, 50, 30}, work), (ClipRect{0, 0, 100, 50}));
    // Larger than the work area: its top-left corner at the work area's.
    EXPECT_EQ(editgeom::KeepInside({500, 500, 2000, 1500}, work), (ClipRect{0, 0, 1500, 1000}));
}

// The canvas's view ---------------------------------------------------------------------------

// A rectangle clip of a 1920 x 1080 screen in a 1000 x 600 view.
canvasview::View ScreenView(float zoom, int scrollX = 0, int scrollY = 0) {
    // The scroll values are taken as given, not clamped, so a test has to pass a position that
    // suits the zoom. At 100 % the furthest is (920, 480).
    canvasview::View v;
    v.content = {0, 0, 1920, 1080};
    v.zoom = zoom;
    v.clientWidth = 1000;
    v.clientHeight = 600;
    v.scrollX = scrollX;
    v.scrollY = scrollY;
    return v;
}
// At 100 % it is smaller than the view, and its centre is the point the anchor tests follow.
const ClipRect kClip{800, 400, 1000, 500};  // centre (900, 450)

TEST(CanvasViewTest, MapsClientPointsAndImagePixelsBothWays) {
    const canvasview::View v = ScreenView(1.5f, 300, 120);
    // At 1.5 an image pixel covers one or two view pixels, so the two directions must round
    // differently. Image x 1 starts at 1.5: view pixel 1 maps back to 0.67 and so to pixel 0,
    // hence ImageToClient has to give 2, less the scroll of 300.
    for (int x : {0, 1, 2, 3, 777, 1919})
        for (int y : {0, 1, 5, 1079}) {
            const canvasview::Point c = v.ImageToClient(x, y);
            EXPECT_EQ(v.ClientToImage(c.x, c.y), (canvasview::Point{x, y})) << x << "," << y;
        }
    // Left of the content: pixels outside it, rounded down rather than towards zero.
    EXPECT_EQ(v.ClientToImage(-300, 0).x, 0);
    // With the scroll of 300 this is one view pixel left of the content: -1 / 1.5 = -0.67.
    // Rounding towards zero would give pixel 0 and take a point outside for the first column.
    EXPECT_EQ(v.ClientToImage(-301, 0).x, -1);
    // A content smaller than the view is centred: at 50 % the screen is 960 x 540.
    const canvasview::View small = ScreenView(0.5f);
    // (1000 - 960) / 2 = 20 across and (600 - 540) / 2 = 30 down.
    EXPECT_EQ(small.OffsetX(), 20);
    EXPECT_EQ(small.OffsetY(), 30);
    EXPECT_EQ(small.ImageToClient(0, 0), (canvasview::Point{20, 30}));
    EXPECT_EQ(small.MaxScrollX(), 0);
    // The margins around a centred content are not part of the image, so the visible rectangle
    // stops at its edges and has no negative coordinates.
    EXPECT_EQ(small.VisibleImageRect(), (ClipRect{0, 0, 1920, 1080}));
}

// A call to SaveZoomAnchor at a given zoom and scroll. afterScroll tells the two callers apart:
// one that has just scrolled, and one that is about to zoom.
struct AnchorCase {
    const char* name;
    float zoom;
    int scrollX, scrollY;
    bool afterScroll;
    canvasview::Anchor expected;  // from {-1, -1}
};
class SaveZoomAnchorTest : public testing::TestWithParam<AnchorCase> {};
TEST_P(SaveZoomAnchorTest, RecordsTheCentresPlace) {
    const AnchorCase& c = GetParam();
    // A value that none of the recording cases produces, so an anchor left alone can be told from
    // one that was written.
    canvasview::Anchor anchor{-1, -1};
    canvasview::SaveZoomAnchor(anchor, ScreenView(c.zoom, c.scrollX, c.scrollY), kClip, c.afterScroll);
    EXPECT_EQ(anchor, c.expected) << c.name;
}
// The anchor is the clip centre's place in the view. At 200 % it is 1800 - 1300 = 500 and 900 -
// 600 = 300; at 50 % the centring offset is added instead, 450 + 20 = 470 and 225 + 30 = 255. A
// scroll records at any zoom, a coming zoom at 100 % alone.
INSTANTIATE_TEST_SUITE_P(
    Anchors, SaveZoomAnchorTest,
    testing::Values(AnchorCase{"after a scroll at 100 %", 1.0f, 400, 150, true, {500, 300}},
                    AnchorCase{"after a scroll at 200 %", 2.0f, 1300, 600, true, {500, 300}},
                    AnchorCase{"before a zoom at 100 %", 1.0f, 400, 150, false, {500, 300}},
                    // Before a zoom at any other zoom the earlier anchor stays.
                    AnchorCase{"before a zoom at 200 %", 2.0f, 1300, 600, false, {-1, -1}},
                    AnchorCase{"before a zoom at 150 %", 1.5f, 0, 0, false, {-1, -1}},
                    AnchorCase{"after a scroll at 50 %, centred", 0.5f, 0, 0, true, {470, 255}}),
    testsupport::CaseNumber());

TEST(CanvasViewTest, ZoomStepsThatHitTheEdgeComeBackToTheSamePlace) {
    // Scrolled to the clip near the screen's bottom-right corner at 100 %. At 50 % the whole
    // screen fits and is centred, so the clip's centre cannot stay at its place; back at 150 %
    // and 100 % the view is the one the user had, because that stop did not move the anchor.
    canvasview::View v = ScreenView(1.0f, 920, 480);
    canvasview::Anchor anchor;
    const ClipRect clip{1700, 900, 1800, 1000};  // centre (1750, 950)
    canvasview::SaveZoomAnchor(anchor, v, clip, true);
    ASSERT_EQ(anchor, (canvasview::Anchor{830, 470}));
    canvasview::Point at150;
    for (float z : {1.5f, 0.5f, 1.5f, 1.0f}) {
        // This must come before the zoom changes, since the anchor is read from the old view. In
        // the rounds that start at 150 % or 50 % the call leaves the anchor as it is, and that is
        // what makes the way back exact.
        canvasview::SaveZoomAnchor(anchor, v, clip, false);  // what every zoom command does first
        // Has to be worked out before v.zoom is overwritten, because it asks which zoom the step
        // came from.
        const bool first150 = v.zoom == 1.0f && z == 1.5f;
        v.zoom = z;
        // At 150 % the centre is at (2625, 1425), so the scroll becomes 2625 - 830 = 1795 and 1425
        // - 470 = 955, both within the limits of 1880 and 1020.
        canvasview::ScrollToAnchor(v, clip, anchor);
        if (first150)
            at150 = {v.scrollX, v.scrollY};
        if (z == 0.5f) {
            // 1750 / 2 + 20 = 895 and 950 / 2 + 30 = 505: the centring decides the place, not the
            // anchor.
            EXPECT_EQ(v.ImageToClient(1750, 950), (canvasview::Point{895, 505})) << "centred, off the anchor";
        }
        if (z == 1.5f && !first150) {
            // The second visit to 150 % comes from 50 %, where the centre was off its anchor.
            // Equal scroll values show that the detour left no trace.
            EXPECT_EQ((canvasview::Point{v.scrollX, v.scrollY}), at150);
        }
    }
    EXPECT_EQ(v.scrollX, 920);
    EXPECT_EQ(v.scrollY, 480);
}

// A scroll bar message with the state of the bar. The track value matters for the Track command
// alone and is 0 in the others.
struct ScrollCase {
    canvasview::ScrollCommand command;
    int position, maxScroll, track;
    int expected;
};
class ScrollBarStepTest : public testing::TestWithParam<ScrollCase> {};
TEST_P(ScrollBarStepTest, MovesTheView) {
    const ScrollCase& c = GetParam();
    EXPECT_EQ(canvasview::ScrollBarStep(c.command, c.position, c.maxScroll, c.track), c.expected)
        << static_cast<int>(c.command) << " from " << c.position;
}
using SC = canvasview::ScrollCommand;
// Each result is held between 0 and maxScroll: 915 + 10 stops at 920, 4 - 10 at 0, and a track
// position of 5000 at 920. With a maximum of 0, where the content fits the view, a step leaves the
// position at 0.
INSTANTIATE_TEST_SUITE_P(
    Commands, ScrollBarStepTest,
    testing::Values(ScrollCase{SC::LineDown, 100, 920, 0, 110}, ScrollCase{SC::LineUp, 100, 920, 0, 90},
                    // A page step moves 10 pixels as well, not a page.
                    ScrollCase{SC::PageDown, 100, 920, 0, 110}, ScrollCase{SC::PageUp, 100, 920, 0, 90},
                    ScrollCase{SC::PageDown, 915, 920, 0, 920}, ScrollCase{SC::PageUp, 4, 920, 0, 0},
                    ScrollCase{SC::LineDown, 920, 920, 0, 920}, ScrollCase{SC::Track, 100, 920, 555, 555},
                    ScrollCase{SC::Track, 100, 920, 5000, 920}, ScrollCase{SC::Top, 500, 920, 0, 0},
                    ScrollCase{SC::Bottom, 5, 920, 0, 920}, ScrollCase{SC::PageDown, 0, 0, 0, 0}),
    testsupport::CaseNumber());

// Frame and pointers are in image coordinates, which at the zoom of 100 % used here are view
// coordinates plus the scroll. The difference between previous and pointer gives the direction of
// the drag.
struct AutoScrollCase {
    const char* name;
    int scrollX, scrollY;
    ClipRect frame;
    canvasview::Point previous, pointer;
    int expectedX, expectedY;
};
class AutoScrollTest : public testing::TestWithParam<AutoScrollCase> {};
TEST_P(AutoScrollTest, FollowsTheFrameEdgeInTheDragsDirection) {
    const AutoScrollCase& c = GetParam();
    canvasview::View v = ScreenView(1.0f, c.scrollX, c.scrollY);  // visible 1000 x 600 from the scroll
    canvasview::AutoScrollToRect(v, c.frame, c.previous, c.pointer);
    EXPECT_EQ(v.scrollX, c.expectedX) << c.name;
    EXPECT_EQ(v.scrollY, c.expectedY) << c.name;
}
// From scroll 100 the view shows x 100 to 1100 and y 100 to 700. A frame edge at 1150 moving right
// scrolls by the 50 it sticks out, to 150; one at 760 moving down scrolls by 60, to 160. A left
// edge at 350 becomes the scroll position itself. Moving away from the edge does not scroll, even
// while the frame still reaches beyond the view.
INSTANTIATE_TEST_SUITE_P(
    Drags, AutoScrollTest,
    testing::Values(
        AutoScrollCase{"inside the view", 100, 100, {300, 300, 900, 600}, {890, 590}, {900, 600}, 100, 100},
        AutoScrollCase{"right edge beyond, moving right", 100, 100, {300, 300, 1150, 600}, {1140, 500}, {1150, 500},
                       150, 100},
        // The pointer left the view but the frame did not reach past it: nothing to follow.
        AutoScrollCase{"pointer beyond, edge inside", 100, 100, {300, 300, 1000, 600}, {1100, 500}, {1200, 500}, 100,
                       100},
        AutoScrollCase{"right edge beyond, moving left", 100, 100, {300, 300, 1150, 600}, {1160, 500}, {1150, 500},
                       100, 100},
        AutoScrollCase{"left edge before, moving left", 400, 100, {350, 300, 900, 600}, {360, 400}, {350, 400}, 350,
                       100},
        AutoScrollCase{"bottom edge beyond, moving down", 100, 100, {300, 300, 900, 760}, {600, 750}, {600, 760}, 100,
                       160},
        AutoScrollCase{"top edge above, moving up", 100, 300, {300, 250, 900, 600}, {600, 260}, {600, 250}, 100, 250},
        AutoScrollCase{"both axes", 100, 100, {300, 300, 1150, 760}, {1140, 750}, {1150, 760}, 150, 160},
        AutoScrollCase{"stops at the content's end", 900, 100, {300, 300, 1920, 600}, {1900, 500}, {1920, 500}, 920,
                       100}),
    testsupport::CaseNumber());

TEST(CanvasViewTest, CheckerboardRowsAlternate) {
    // First row: dark from the left edge, every other 10-pixel square; second row shifted.
    const bool row0[] = {true, true, false, false, true};   // dx 0, 9, 10, 19, 20
    const bool row1[] = {false, false, true, true, false};  // the same columns at dy 10
    const int columns[] = {0, 9, 10, 19, 20};
    // Offsets 0 and 9 lie in the same row of squares and must agree, while 10 begins the next row.
    // Testing 9 and 10 on both axes pins the square size to exactly ten pixels.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(canvasview::CheckerDark(columns[i], 0), row0[i]) << columns[i];
        EXPECT_EQ(canvasview::CheckerDark(columns[i], 9), row0[i]) << columns[i];
        EXPECT_EQ(canvasview::CheckerDark(columns[i], 10), row1[i]) << columns[i];
    }
}

// A small image and screen for the view's pixels: 8 x 6, all of it the clip.
struct ViewFixture {
    // The PixelViews handed out point into these vectors, so the fixture must outlive them, and
    // another call to Target may invalidate the view an earlier one returned.
    std::vector<uint32_t> image, screen, target;
    int w = 8, h = 6;
    ViewFixture() : image(48), screen(48) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // x * 16 + y differs for every pixel of the left half, so a pixel drawn from the
                // wrong place shows a wrong red value. The sum is formed before the shift.
                image[y * w + x] = x < 4 ? 0xFF000000u | (x * 16 + y) << 16 : 0x00000000u;  // right half clear
                // The green value grows with the column and ignores the row. The top byte is left
                // at zero, as in a screen copy without alpha, so the renderer must set it itself.
                screen[y * w + x] = 0x00102030u + static_cast<uint32_t>(x << 8);           // undefined top byte
            }
    }
    // With edge set the source carries the screen picture, and transparent places show it under
    // the checkerboard. Without it the screen member stays at its default and the plain background
    // appears there.
    canvasview::ViewSource Source(bool edge) {
        canvasview::ViewSource s;
        s.image = PixelView{image.data(), w, h, w};
        if (edge)
            s.screen = PixelView{screen.data(), w, h, w};
        s.area = {0, 0, w, h};
        s.clip = {0, 0, w, h};
        s.background = 0xFFFCFCFCu;
        s.checkerAlpha = 128;
        return s;
    }
    PixelView Target(int cw, int ch) {
        // The fill colour is one the renderer does not produce in these tests, so a pixel still
        // holding it has not been written. The cast comes first so that the product is formed in
        // size_t.
        target.assign(static_cast<size_t>(cw) * ch, 0xDEADBEEFu);
        return PixelView{target.data(), cw, ch, cw};
    }
};

TEST(CanvasViewTest, ViewShowsTheImageOverTheBackgroundAtTheZoom) {
    ViewFixture f;
    canvasview::View v;
    v.content = {0, 0, 8, 6};
    v.zoom = 2.0f;
    v.clientWidth = 20;
    v.clientHeight = 14;  // 16 x 12 zoomed: centred with 2 and 1 pixels free around it
    const PixelView t = f.Target(20, 14);
    canvasview::RenderView(t, v, f.Source(false));
    EXPECT_EQ(t.at(0, 0), 0xDEADBEEFu) << "outside the content: left alone";
    EXPECT_EQ(t.at(2, 1), f.image[0]);
    EXPECT_EQ(t.at(3, 2), f.image[0]) << "one image pixel is 2 x 2 view pixels";
    EXPECT_EQ(t.at(4, 1), f.image[1]);
    // Image pixel (3, 5) starts at view position (8, 11), the last row of the left half.
    EXPECT_EQ(t.at(2 + 2 * 3, 1 + 2 * 5), f.image[5 * 8 + 3]);
    EXPECT_EQ(t.at(2 + 2 * 4, 1), 0xFFFCFCFCu) << "transparent: the background";
    // The content covers x 2 to 17 and y 1 to 12, so this is its last pixel, and the one to its
    // right must be untouched.
    EXPECT_EQ(t.at(17, 12), 0xFFFCFCFCu);
    EXPECT_EQ(t.at(18, 12), 0xDEADBEEFu);
}

TEST(CanvasViewTest, EdgeCheckerboardSquaresAreTenViewPixelsAtEveryZoom) {
    ViewFixture f;
    for (float zoom : {1.0f, 2.0f, 4.0f}) {
        canvasview::View v;
        v.content = {0, 0, 8, 6};
        v.zoom = zoom;
        // The view is made exactly as large as the zoomed content, so there is neither offset nor
        // scroll, and x and y count from the clip's corner.
        v.clientWidth = v.ZoomedWidth();
        v.clientHeight = v.ZoomedHeight();
        const PixelView t = f.Target(v.clientWidth, v.clientHeight);
        canvasview::RenderView(t, v, f.Source(true));
        for (int y = 0; y < v.clientHeight; ++y)
            for (int x = 0; x < v.clientWidth; ++x) {
                const canvasview::Point p = v.ClientToImage(x, y);
                const uint32_t top = f.image[p.y * 8 + p.x];
                uint32_t base = f.screen[p.y * 8 + p.x] | 0xFF000000u;
                // The expected pattern is computed here from view pixels and not taken from
                // CheckerDark, so both have to agree. The zoom does not enter, which keeps the
                // squares at ten view pixels.
                if ((x / 10 + y / 10) % 2 == 0)
                    base = canvasview::Darken(base, 128);
                // The order matters: the screen is darkened first and the image laid over it, so
                // opaque parts of the image are not darkened.
                ASSERT_EQ(t.at(x, y), canvasview::Over(top, base)) << "zoom " << zoom << " at " << x << "," << y;
            }
    }
}

TEST(CanvasViewTest, EdgeCheckerboardFollowsTheClipWhenScrolled) {
    // Scrolled by 3 view pixels: the squares move with the clip, not with the window.
    ViewFixture f;
    canvasview::View v;
    v.content = {0, 0, 8, 6};
    v.zoom = 4.0f;  // 32 x 24
    v.clientWidth = 20;
    v.clientHeight = 24;
    // Client x 13 is now x 16 of the zoomed clip and client 17 is x 20. Squares tied to the window
    // would make both light in the first row, since 13 / 10 and 17 / 10 are both 1.
    v.scrollX = 3;
    const PixelView t = f.Target(20, 24);
    canvasview::RenderView(t, v, f.Source(true));
    // Image columns 4 and 5 are transparent: the screen shows through.
    const uint32_t column4 = f.screen[4] | 0xFF000000u, column5 = f.screen[5] | 0xFF000000u;
    EXPECT_EQ(t.at(13, 0), column4) << "view x 16 of the clip: a light square";
    EXPECT_EQ(t.at(17, 0), canvasview::Darken(column5, 128)) << "view x 20: dark again";
    EXPECT_EQ(t.at(17, 10), column5) << "the next row is shifted";
    // In the second row 16 / 10 + 10 / 10 = 2 is even, so the square that was light above is dark
    // here.
    EXPECT_EQ(t.at(13, 10), canvasview::Darken(column4, 128));
}

TEST(CanvasViewTest, FrameIsTwoPixelsCentredOnTheEdges) {
    std::vector<uint32_t> pixels(12 * 10, 0u);
    const PixelView t{pixels.data(), 12, 10, 12};
    // The two points are the frame's edges, not its outermost pixels: each line takes the pixel
    // before the edge and the one at it, so the edge x = 2 colours columns 1 and 2.
    canvasview::DrawFrame(t, {2, 3}, {9, 8}, 0xFFFF0000u);
    auto red = [&](int x, int y) { return t.at(x, y) == 0xFFFF0000u; };
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 10; ++y) {
            // The lines include the corners: columns run from the row before the top edge to the
            // row at the bottom edge, y 2 to 8, and rows likewise from x 1 to 9.
            const bool onColumn = (x == 1 || x == 2 || x == 8 || x == 9) && y >= 2 && y <= 8;
            const bool onRow = (y == 2 || y == 3 || y == 7 || y == 8) && x >= 1 && x <= 9;
            EXPECT_EQ(red(x, y), onColumn || onRow) << x << "," << y;
        }
    // Partly outside the target: clipped, no writes beyond it.
    std::vector<uint32_t> small(4 * 4 + 1, 0u);
    // The buffer has one element more than the 4 x 4 target, and that last one would catch a write
    // past the end. The right and bottom lines fall on 2 and 3, so (2, 2) is coloured and (1, 1)
    // is inside the frame.
    canvasview::DrawFrame(PixelView{small.data(), 4, 4, 4}, {-5, -5}, {3, 3}, 0xFFFF0000u);
    EXPECT_EQ(small[16], 0u);
    EXPECT_EQ(small[2 * 4 + 2], 0xFFFF0000u);
    EXPECT_EQ(small[1 * 4 + 1], 0u);
}

TEST(CanvasViewTest, OverAndDarkenAreExact) {
    EXPECT_EQ(canvasview::Over(0xFF123456u, 0xFFFFFFFFu), 0xFF123456u);
    // A fully transparent top returns the base with its alpha set to opaque, whatever the base's
    // top byte held.
    EXPECT_EQ(canvasview::Over(0x00123456u, 0x00ABCDEFu), 0xFFABCDEFu);
    // Red becomes 255 * 128 / 255 = 128 and blue 255 * 127 / 255 = 127, which are 0x80 and 0x7F.
    EXPECT_EQ(canvasview::Over(0x80FF0000u, 0xFF0000FFu), 0xFF80007Fu);
    // Black at alpha 96 leaves 255 - 96 = 159, or 0x9F, in each colour channel; the alpha stays
    // opaque.
    EXPECT_EQ(canvasview::Darken(0xFFFFFFFFu, 96), 0xFF9F9F9Fu);
}

}  // namespace

// Save target -----------------------------------------------------------------------------------

#include "snipora/logic/SaveTarget.h"

namespace {

// The name as chosen in the save dialog and the number of the selected filter, 1 for PNG and 2 for
// JPEG, with the path and format that must come out.
struct TargetCase {
    const wchar_t* chosen;
    int filter;
    const wchar_t* path;
    savetarget::Format format;
};
class SaveTargetTest : public testing::TestWithParam<TargetCase> {};
TEST_P(SaveTargetTest, WritesWhatTheNameSays) {
    const savetarget::Target t = savetarget::Resolve(GetParam().chosen, GetParam().filter);
    EXPECT_EQ(t.path, GetParam().path);
    EXPECT_EQ(t.format, GetParam().format) << GetParam().chosen;
    // The flag must be set exactly when the path differs from the chosen name. A caller can rely
    // on it to notice that the file about to be written is not the one the user named.
    EXPECT_EQ(t.extensionAppended, t.path != GetParam().chosen);
}
// A known extension wins over the filter, whatever its case, and the name stays as typed. Any
// other ending is kept and the filter's extension added, so clip.bmp becomes clip.bmp.PNG. A
// trailing dot is not doubled. What counts is the last dot of the file name: the one in the folder
// my.pics is ignored, and so is .png before .txt.
INSTANTIATE_TEST_SUITE_P(
    Names, SaveTargetTest,
    testing::Values(TargetCase{L"C:\\a\\clip.PNG", 2, L"C:\\a\\clip.PNG", savetarget::Format::Png},
                    TargetCase{L"C:\\a\\clip.png", 1, L"C:\\a\\clip.png", savetarget::Format::Png},
                    TargetCase{L"C:\\a\\clip.jpg", 1, L"C:\\a\\clip.jpg", savetarget::Format::Jpeg},
                    TargetCase{L"C:\\a\\clip.Jpeg", 1, L"C:\\a\\clip.Jpeg", savetarget::Format::Jpeg},
                    TargetCase{L"C:\\a\\clip.bmp", 1, L"C:\\a\\clip.bmp.PNG", savetarget::Format::Png},
                    TargetCase{L"C:\\a\\clip.gif", 2, L"C:\\a\\clip.gif.JPG", savetarget::Format::Jpeg},
                    TargetCase{L"C:\\a\\clip", 2, L"C:\\a\\clip.JPG", savetarget::Format::Jpeg},
                    TargetCase{L"C:\\a\\clip.", 1, L"C:\\a\\clip.PNG", savetarget::Format::Png},
                    TargetCase{L"C:\\my.pics\\clip", 1, L"C:\\my.pics\\clip.PNG", savetarget::Format::Png},
                    TargetCase{L"C:\\a\\clip.png.txt", 1, L"C:\\a\\clip.png.txt.PNG", savetarget::Format::Png}),
    testsupport::CaseNumber());

}  // namespace

// Temporary save files -------------------------------------------------------------------------

namespace {

TEST(PartialFileTest, OnlyOurExactPatternCountsAsOurs) {
    // Both numbers are written as eight upper-case hex digits with leading zeros, so each name has
    // the same length and IsOurs can check it position by position. The two calls after it try the
    // smallest and the largest values.
    EXPECT_EQ(partialfile::Name(0x1234, 0xABCDEF01), L"~Snipora-save-00001234-ABCDEF01.tmp");
    EXPECT_TRUE(partialfile::IsOurs(partialfile::Name(0, 0)));
    EXPECT_TRUE(partialfile::IsOurs(partialfile::Name(0xFFFFFFFF, 0xFFFFFFFF)));
    // Most names here depart from the pattern in a single respect, such as one digit too few or
    // too many, lower case, a wrong separator, or something before or after. The match must be
    // this strict because a loose one would claim files that belong to someone else.
    for (const wchar_t* other : {L"~Snipora-save-0000123-00000001.tmp", L"~Snipora-save-000012345-00000001.tmp",
                                 L"~snipora-save-00001234-00000001.tmp", L"~Snipora-save-00001234-00000001.TMP",
                                 L"~Snipora-save-00001234-0000000a.tmp", L"~Snipora-save-0000123G-00000001.tmp",
                                 L"~Snipora-save-00001234_00000001.tmp", L"~Snipora-save-00001234-00000001.tmp.bak",
                                 L"x~Snipora-save-00001234-00000001.tmp", L"~Snipora-save-00001234-00000001",
                                 L"~Snipora-save-.tmp", L"snp1A2B.tmp", L"Cut.png", L""})
        EXPECT_FALSE(partialfile::IsOurs(other)) << std::wstring(other).size();
}

TEST(PartialFileTest, StrayOnlyWhenLastWrittenOverAMinuteAgo) {
    const uint64_t now = 133'000'000'000'000'000ull;
    // The age must exceed kStrayAfter: exactly that old is still not stray, one unit more is. A
    // younger file may belong to a save that is still running.
    EXPECT_TRUE(partialfile::IsStray(now - partialfile::kStrayAfter - 1, now));
    EXPECT_FALSE(partialfile::IsStray(now - partialfile::kStrayAfter, now));
    EXPECT_FALSE(partialfile::IsStray(now - 10'000'000, now));
    // The times are unsigned, so simply subtracting a later time from now would wrap to a huge age
    // and make a file just written look stray.
    EXPECT_FALSE(partialfile::IsStray(now + 10'000'000, now)) << "written in the future: a clock was changed";
}

// The gate between file writes and the shutdown path ---------------------------------------------

TEST(WriteGateTest, ClosingWaitsForTheWriteInsideAndLetsNoNewOneIn) {
    WriteGate gate;
    std::atomic<bool> leave{false}, left{false};
    std::atomic<bool> entered{false};
    std::thread writer([&] {
        // The pass enters the gate on construction and leaves it when it goes out of scope. It
        // tells through its bool conversion whether it was let in.
        WriteGate::Pass pass(gate);
        entered = static_cast<bool>(pass);
        while (!leave)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Set while the pass is still held, so once the gate reports that the writer has left,
        // this is certain to be true.
        left = true;
    });
    // Without this wait the close could come before the writer has entered, and the test would see
    // an empty gate.
    while (!entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The write has to end while the main thread is blocked in CloseAndWait, so a thread of its
    // own releases it after 100 milliseconds.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        leave = true;
    });
    // The limit is far above the 100 milliseconds needed, so a slow machine does not turn the wait
    // into a timeout.
    EXPECT_TRUE(gate.CloseAndWait(std::chrono::milliseconds(5000)));
    EXPECT_TRUE(left) << "the close returned while the write was still inside";
    writer.join();
    releaser.join();
    // Taken after the writer has gone, so the refusal comes from the gate staying closed and not
    // from someone being inside.
    WriteGate::Pass late(gate);
    EXPECT_FALSE(late) << "a write after the close";
}

TEST(WriteGateTest, ClosingGivesUpAfterItsTimeWhenAWriteStaysInside) {
    WriteGate gate;
    // Held by the same thread that closes the gate, so it cannot leave during the call and the
    // wait must run into its limit. Being declared after the gate, it is also destroyed before it.
    WriteGate::Pass stuck(gate);
    ASSERT_TRUE(stuck);
    EXPECT_FALSE(gate.CloseAndWait(std::chrono::milliseconds(200)));
    // A new gate, since the first is still occupied. A limit of zero must not count as a timeout
    // when there is nothing to wait for.
    WriteGate idle;
    EXPECT_TRUE(idle.CloseAndWait(std::chrono::milliseconds(0))) << "nothing inside: no wait";
}

}  // namespace
