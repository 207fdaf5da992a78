// The picture editor's window-free rules: zoom steps, typed zoom, handles, the clipboard's
// DIBV5 block, the GIF palette, the window geometry after a display change, the names of the
// saves' temporary files and the gate that lets a halt wait for a save.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "snipora/logic/DibV5Block.h"
#include "snipora/logic/EditGeometry.h"
#include "snipora/logic/GifPalette.h"
#include "snipora/logic/HandleGeometry.h"
#include "snipora/logic/PartialFile.h"
#include "snipora/logic/WriteGate.h"
#include "snipora/logic/ZoomSteps.h"

namespace {

// Zoom buttons ------------------------------------------------------------------------------

struct StepCase {
    int fromPercent;
    int expectedPercent;  // 0: the step is refused
};

float FromPercent(int p) {
    return p * 0.01f;
}

class ZoomInTest : public testing::TestWithParam<StepCase> {};
TEST_P(ZoomInTest, GoesToTheNextHalfStepAbove) {
    const auto next = zoom::StepIn(FromPercent(GetParam().fromPercent));
    if (GetParam().expectedPercent == 0)
        EXPECT_FALSE(next.has_value());
    else
        EXPECT_EQ(zoom::Percent(next.value()), GetParam().expectedPercent);
}
INSTANTIATE_TEST_SUITE_P(Steps, ZoomInTest,
                         testing::Values(StepCase{100, 150}, StepCase{150, 200}, StepCase{120, 150},
                                         StepCase{175, 200}, StepCase{50, 100}, StepCase{123, 150},
                                         StepCase{750, 800}, StepCase{799, 800}, StepCase{800, 0}));

class ZoomOutTest : public testing::TestWithParam<StepCase> {};
TEST_P(ZoomOutTest, GoesToTheNextHalfStepBelow) {
    const auto next = zoom::StepOut(FromPercent(GetParam().fromPercent));
    if (GetParam().expectedPercent == 0)
        EXPECT_FALSE(next.has_value());
    else
        EXPECT_EQ(zoom::Percent(next.value()), GetParam().expectedPercent);
}
INSTANTIATE_TEST_SUITE_P(Steps, ZoomOutTest,
                         testing::Values(StepCase{100, 50}, StepCase{120, 100}, StepCase{150, 100},
                                         StepCase{175, 150}, StepCase{800, 750}, StepCase{51, 50},
                                         StepCase{50, 0}));

TEST(ZoomStepsTest, RepeatedStepsWalkEveryHalfStepWithoutDrift) {
    float z = 0.5f;
    std::vector<int> seen;
    while (auto next = zoom::StepIn(z)) {
        z = *next;
        seen.push_back(zoom::Percent(z));
    }
    ASSERT_EQ(seen.size(), 15u);
    EXPECT_EQ(seen.front(), 100);
    EXPECT_EQ(seen.back(), 800);
    while (auto next = zoom::StepOut(z))
        z = *next;
    EXPECT_EQ(zoom::Percent(z), 50);
}

TEST(ZoomStepsTest, PinchHoldsAtTheLimits) {
    EXPECT_FLOAT_EQ(zoom::PinchStep(8.0f, true), 8.0f);
    EXPECT_FLOAT_EQ(zoom::PinchStep(7.95f, true), 8.0f);
    EXPECT_FLOAT_EQ(zoom::PinchStep(0.5f, false), 0.5f);
    EXPECT_EQ(zoom::Percent(zoom::PinchStep(1.0f, true)), 110);
}

// Typed zoom --------------------------------------------------------------------------------

struct TypedCase {
    const wchar_t* text;
    int expected;
};
class TypedZoomTest : public testing::TestWithParam<TypedCase> {};
TEST_P(TypedZoomTest, ParsesOrKeepsTheCurrentPercent) {
    EXPECT_EQ(zoom::ParseTypedPercent(GetParam().text, 175), GetParam().expected) << GetParam().text;
}
INSTANTIATE_TEST_SUITE_P(Texts, TypedZoomTest,
                         testing::Values(TypedCase{L"123%", 123}, TypedCase{L"123", 123}, TypedCase{L"9", 50},
                                         TypedCase{L"9999", 800}, TypedCase{L"99999999999999999999", 800},
                                         TypedCase{L"0", 50}, TypedCase{L"abc", 175}, TypedCase{L"", 175},
                                         TypedCase{L"%", 175}, TypedCase{L"-5", 175}, TypedCase{L"+5", 175},
                                         TypedCase{L"12%%", 175}, TypedCase{L"1 2", 175},
                                         TypedCase{L"%12", 175}));

// Handles -------------------------------------------------------------------------------------

const ClipRect kRect{100, 100, 300, 200};  // midpoints (200, 150)

struct HitCase {
    int x, y;
    bool corners;
    handles::Handle expected;
};
class HitTestTest : public testing::TestWithParam<HitCase> {};
TEST_P(HitTestTest, FindsTheHandle) {
    const HitCase& c = GetParam();
    EXPECT_EQ(handles::HitTest(c.x, c.y, kRect, c.corners), c.expected) << c.x << "," << c.y;
}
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
                    HitCase{300, 150, false, handles::kRight}, HitCase{150, 130, false, handles::kMove}));

TEST(HitTestTest, EdgeMidpointsWinOverCornersOnASmallRectangle) {
    // On a 20-pixel rectangle every corner is within reach of a midpoint: the midpoints come first.
    EXPECT_EQ(handles::HitTest(100, 100, ClipRect{100, 100, 120, 120}, true), handles::kLeft);
}

TEST(HitTestTest, CursorsFollowTheHandles) {
    EXPECT_EQ(handles::CursorFor(handles::kTopLeft), handles::Cursor::SizeNWSE);
    EXPECT_EQ(handles::CursorFor(handles::kBottomLeft), handles::Cursor::SizeNESW);
    EXPECT_EQ(handles::CursorFor(handles::kTop), handles::Cursor::SizeNS);
    EXPECT_EQ(handles::CursorFor(handles::kLeft), handles::Cursor::SizeWE);
    EXPECT_EQ(handles::CursorFor(handles::kMove), handles::Cursor::SizeAll);
    EXPECT_EQ(handles::CursorFor(handles::kNone), handles::Cursor::Arrow);
}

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
    drag.rect = kRect;
    drag.Begin(c.handle, c.startX, c.startY);
    for (auto [x, y] : c.moves)
        drag.Drag(x, y, 640, 480);
    EXPECT_EQ(drag.rect, c.expected) << c.name;
    EXPECT_EQ(drag.handle, c.expectedHandle) << c.name;
    EXPECT_LE(drag.rect.left, drag.rect.right);
    EXPECT_LE(drag.rect.top, drag.rect.bottom);
}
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
                 {430, 100, 630, 200}, handles::kMove}));

// CF_DIBV5 ------------------------------------------------------------------------------------

TEST(DibV5BlockTest, HeaderAndBottomUpRowsWithWhiteUnderTransparency) {
    // 2 × 2, stride padded to 3 pixels: top row red and transparent black, bottom row blue and a
    // half-transparent green.
    const uint32_t image[] = {0xFFFF0000, 0x00000000, 0xDEADBEEF, 0xFF0000FF, 0x8000FF00, 0xDEADBEEF};
    const auto block = dibv5::Build(reinterpret_cast<const uint8_t*>(image), 2, 2, 12);
    ASSERT_EQ(block.size(), 124u + 24u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kSize), 124u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kWidth), 2u);
    EXPECT_EQ(static_cast<int32_t>(dibv5::ReadU32(block, dibv5::kHeight)), 2);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kPlanes), 1u | 32u << 16);  // planes, then bit count
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kCompression), 3u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kSizeImage), 24u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kRedMask), 0x00FF0000u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kGreenMask), 0x0000FF00u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kBlueMask), 0x000000FFu);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kAlphaMask), 0xFF000000u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kCsType), 0x57696E20u);
    EXPECT_EQ(dibv5::ReadU32(block, dibv5::kIntent), 4u);
    for (size_t offset : {24u, 28u, 32u, 36u, 60u, 96u, 100u, 104u, 112u, 116u, 120u})
        EXPECT_EQ(dibv5::ReadU32(block, offset), 0u) << offset;
    // Bottom row first.
    EXPECT_EQ(dibv5::ReadU32(block, 124), 0xFF0000FFu);
    EXPECT_EQ(dibv5::ReadU32(block, 128), 0x8000FF00u);
    EXPECT_EQ(dibv5::ReadU32(block, 136), 0xFFFF0000u);
    EXPECT_EQ(dibv5::ReadU32(block, 140), 0x00FFFFFFu);
}

TEST(DibV5BlockTest, WrittenInPartsItIsTheSameBlock) {
    // 3 × 5 in a source whose rows are padded, into a block with rows of its own width.
    std::vector<uint32_t> image(4 * 5);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = (i % 3 ? 0xFF000000u : 0u) | static_cast<uint32_t>(i * 0x010203);
    const auto* rows = reinterpret_cast<const uint8_t*>(image.data());
    std::vector<uint8_t> whole(dibv5::Size(3, 5, 12)), parts(whole.size(), 0xCC);
    ASSERT_TRUE(dibv5::Write(rows, 3, 5, 16, 12, whole.data(), whole.size()));
    ASSERT_TRUE(dibv5::WriteRows(rows, 3, 5, 16, 12, parts.data(), parts.size(), 2, 5));
    ASSERT_TRUE(dibv5::WriteHeader(3, 5, 12, parts.data(), parts.size()));
    ASSERT_TRUE(dibv5::WriteRows(rows, 3, 5, 16, 12, parts.data(), parts.size(), 0, 2));
    EXPECT_EQ(parts, whole);
    // Row 0 of the block is the image's last row; zero alpha reads as white.
    EXPECT_EQ(dibv5::ReadU32(whole, dibv5::kSizeImage), 60u);
    EXPECT_EQ(dibv5::ReadU32(whole, 124), image[16] == 0 ? 0x00FFFFFFu : image[16]);
    EXPECT_EQ(dibv5::ReadU32(whole, 124 + 4 * 12 + 4), image[1]);
    EXPECT_FALSE(dibv5::WriteRows(rows, 3, 5, 16, 12, parts.data(), parts.size(), 3, 6));
    EXPECT_FALSE(dibv5::Write(rows, 3, 5, 16, 12, parts.data(), parts.size() - 1));
}

TEST(DibV5BlockTest, RefusesEmptyAndOverflowingImages) {
    const uint32_t pixel = 0;
    EXPECT_TRUE(dibv5::Build(reinterpret_cast<const uint8_t*>(&pixel), 0, 1, 4).empty());
    EXPECT_TRUE(dibv5::Build(reinterpret_cast<const uint8_t*>(&pixel), 1, 0, 4).empty());
    EXPECT_TRUE(dibv5::Build(reinterpret_cast<const uint8_t*>(&pixel), 2, 1, 4).empty());  // stride too small
    EXPECT_TRUE(dibv5::Build(reinterpret_cast<const uint8_t*>(&pixel), 1 << 15, 1 << 15, 1 << 17).empty());
}

// GIF palette ---------------------------------------------------------------------------------

TEST(GifPaletteTest, FewColoursAreKeptExactlyOnWhite) {
    const uint32_t image[] = {0xFF102030, 0x00000000, 0x80000000, 0xFF102030};
    const gif::IndexedImage out = gif::Quantize(image, 2, 2, 2);
    ASSERT_EQ(out.indices.size(), 4u);
    EXPECT_EQ(out.palette[out.indices[0]], 0xFF102030u);
    EXPECT_EQ(out.palette[out.indices[1]], 0xFFFFFFFFu);  // transparent becomes white
    EXPECT_EQ(out.palette[out.indices[2]], 0xFF7F7F7Fu);  // half black over white
    EXPECT_EQ(out.indices[3], out.indices[0]);
    EXPECT_EQ(out.palette.size(), 3u);
}

TEST(GifPaletteTest, ManyColoursStayCloseToTheOriginal) {
    // A smooth 256 × 64 gradient over red and green with a blue ramp: 16384 colours.
    const int w = 256, h = 64;
    std::vector<uint32_t> image(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image[y * w + x] = 0xFF000000u | x << 16 | (y * 4) << 8 | ((x + y) & 0xFF);
    const gif::IndexedImage out = gif::Quantize(image.data(), w, h, w);
    ASSERT_LE(out.palette.size(), 256u);
    EXPECT_GT(out.palette.size(), 200u);
    double worst = 0, total = 0;
    for (int i = 0; i < w * h; ++i) {
        const uint32_t a = image[i], b = out.palette[out.indices[i]];
        double d = 0;
        for (int s : {0, 8, 16}) {
            const int diff = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
            d += diff * diff;
        }
        worst = std::max(worst, d);
        total += d;
    }
    EXPECT_LT(total / (w * h), 12.0 * 12.0);  // mean error below 12 levels
    EXPECT_LT(worst, 48.0 * 48.0);
}

// Window geometry -----------------------------------------------------------------------------

TEST(EditGeometryTest, DefaultRectangleIsCutAboveTheTaskbarWhenTooTall) {
    EXPECT_EQ(editgeom::DefaultWindowRect({10, 20, 800, 600}, 16, 39, 1080, 40), (ClipRect{10, 20, 826, 659}));
    EXPECT_EQ(editgeom::DefaultWindowRect({10, 20, 800, 1100}, 16, 39, 1080, 40), (ClipRect{10, 20, 826, 1060}));
}

struct FitCase {
    const char* name;
    int screenW, screenH;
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
    in.taskbarHeight = 40;
    in.landscapeRect = c.landscape;
    in.portraitRect = c.portrait;
    in.defaultLandscapeRect = {0, 0, 1000, 700};
    in.defaultPortraitRect = {0, 0, 600, 900};
    in.narrowInLandscape = c.narrowBefore;
    const editgeom::FitResult r = editgeom::FitToScreen(in);
    EXPECT_EQ(r.rect, c.expected) << c.name;
    EXPECT_EQ(r.centerNeeded, c.center) << c.name;
    EXPECT_EQ(r.narrowInLandscape, c.narrowAfter) << c.name;
}
INSTANTIATE_TEST_SUITE_P(
    Screens, FitToScreenTest,
    testing::Values(
        FitCase{"remembered landscape fits", 1920, 1080, {50, 50, 1050, 750}, {0, 0, 600, 900}, false,
                {50, 50, 1050, 750}, false, false},
        FitCase{"remembered too wide", 1280, 1024, {0, 0, 1400, 700}, {0, 0, 600, 900}, false, {0, 0, 1000, 700},
                true, false},
        FitCase{"landscape narrower than the wide default", 900, 800, {0, 0, 1400, 700}, {0, 0, 600, 900}, false,
                {0, 0, 600, 760}, true, true},
        FitCase{"wide again", 1920, 1080, {0, 0, 600, 900}, {0, 0, 600, 900}, true, {0, 0, 1000, 700}, true,
                false},
        FitCase{"portrait remembered", 1080, 1920, {0, 0, 1000, 700}, {5, 5, 605, 905}, false, {5, 5, 605, 905},
                false, false},
        FitCase{"portrait too tall", 768, 850, {0, 0, 1000, 700}, {0, 0, 600, 900}, false, {0, 0, 600, 810}, true,
                false}));

}  // namespace

// Save target -----------------------------------------------------------------------------------

#include "snipora/logic/SaveTarget.h"

namespace {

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
    EXPECT_EQ(t.extensionAppended, t.path != GetParam().chosen);
}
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
                    TargetCase{L"C:\\a\\clip.png.txt", 1, L"C:\\a\\clip.png.txt.PNG", savetarget::Format::Png}));

}  // namespace

// Temporary save files -------------------------------------------------------------------------

namespace {

TEST(PartialFileTest, OnlyOurExactPatternCountsAsOurs) {
    EXPECT_EQ(partialfile::Name(0x1234, 0xABCDEF01), L"~Snipora-save-00001234-ABCDEF01.tmp");
    EXPECT_TRUE(partialfile::IsOurs(partialfile::Name(0, 0)));
    EXPECT_TRUE(partialfile::IsOurs(partialfile::Name(0xFFFFFFFF, 0xFFFFFFFF)));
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
    EXPECT_TRUE(partialfile::IsStray(now - partialfile::kStrayAfter - 1, now));
    EXPECT_FALSE(partialfile::IsStray(now - partialfile::kStrayAfter, now));
    EXPECT_FALSE(partialfile::IsStray(now - 10'000'000, now));
    EXPECT_FALSE(partialfile::IsStray(now + 10'000'000, now)) << "written in the future: a clock was changed";
}

// The gate between file writes and the shutdown path ---------------------------------------------

TEST(WriteGateTest, ClosingWaitsForTheWriteInsideAndLetsNoNewOneIn) {
    WriteGate gate;
    std::atomic<bool> leave{false}, left{false};
    std::atomic<bool> entered{false};
    std::thread writer([&] {
        WriteGate::Pass pass(gate);
        entered = static_cast<bool>(pass);
        while (!leave)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        left = true;
    });
    while (!entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        leave = true;
    });
    EXPECT_TRUE(gate.CloseAndWait(std::chrono::milliseconds(5000)));
    EXPECT_TRUE(left) << "the close returned while the write was still inside";
    writer.join();
    releaser.join();
    WriteGate::Pass late(gate);
    EXPECT_FALSE(late) << "a write after the close";
}

TEST(WriteGateTest, ClosingGivesUpAfterItsTimeWhenAWriteStaysInside) {
    WriteGate gate;
    WriteGate::Pass stuck(gate);
    ASSERT_TRUE(stuck);
    EXPECT_FALSE(gate.CloseAndWait(std::chrono::milliseconds(200)));
    WriteGate idle;
    EXPECT_TRUE(idle.CloseAndWait(std::chrono::milliseconds(0))) << "nothing inside: no wait";
}

}  // namespace
