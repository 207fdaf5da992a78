// The Edge clip without windows: stamping, labels, the lasso's closing segment, the flood from
// the border, the dirty rectangle, the library's rhythm (every eighth move and at release), the
// undo list, the registry sets and the trace header. The library itself is the real one
// (linked statically here), except where a test counts or breaks its calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ClipGeometry.h"
#include "base/ClipShape.h"
#include "snipora/logic/CutoutWrapper.h"
#include "snipora/logic/EdgeClipCore.h"
#include "snipora/logic/EdgeSettings.h"
#include "snipora/logic/SpareBuffers.h"
#include "snipora/logic/TraceLog.h"
#include "../support/CaseNames.h"

using namespace edge;

namespace {

// The registry stand-in for window-free tests: keys and typed values in memory; a value of
// the wrong type cannot be read, as the registry reads it.
class MemoryStore : public EdgeValueStore {
public:
    struct Value {
        bool isString = false;
        uint32_t number = 0;
        std::wstring text;
    };
    // An entry in the outer map stands for an existing key, even when its inner map is empty. That
    // keeps a key without values apart from a missing key.
    std::map<EdgeSet, std::map<std::wstring, Value>> keys;
    int writes = 0;

    bool KeyExists(EdgeSet set) override { return keys.count(set) != 0; }
    bool CreateKey(EdgeSet set) override {
        // operator[] inserts an empty value map for a new key and leaves the values of an existing
        // one as they are.
        keys[set];
        return true;
    }
    std::optional<uint32_t> ReadDWORD(EdgeSet set, const wchar_t* name) override {
        const Value* v = Find(set, name);
        // A missing key, a missing value and a string all end as nullopt, so the loader cannot
        // tell them apart and must use its default for each.
        if (!v || v->isString)
            return std::nullopt;
        return v->number;
    }
    std::optional<std::wstring> ReadString(EdgeSet set, const wchar_t* name) override {
        const Value* v = Find(set, name);
        if (!v || !v->isString)
            return std::nullopt;
        return v->text;
    }
    void WriteDWORD(EdgeSet set, const wchar_t* name, uint32_t value) override {
        // A write to a key that was never created is dropped, so a loader that forgets CreateKey
        // shows up as a value that cannot be read back.
        if (!KeyExists(set))
            return;
        ++writes;
        // The whole entry is replaced, type included. A DWORD written over a string can therefore
        // be read with ReadDWORD afterwards, which the fallback tests depend on.
        keys[set][name] = Value{false, value, {}};
    }
    void WriteString(EdgeSet set, const wchar_t* name, const std::wstring& text) override {
        if (!KeyExists(set))
            return;
        ++writes;
        keys[set][name] = Value{true, 0, text};
    }

private:
    const Value* Find(EdgeSet set, const wchar_t* name) const {
        // Uses find at both levels because operator[] would create the key on a mere read, and
        // KeyExists would then answer true. The returned pointer refers into the map, so the
        // readers copy the value out at once.
        auto k = keys.find(set);
        if (k == keys.end())
            return nullptr;
        auto v = k->second.find(name);
        return v == k->second.end() ? nullptr : &v->second;
    }
};

// A picture in memory as the clip bitmap.
struct Picture {
    int width, height;
    // Rows lie one after the other without padding, top row first, one 0xAARRGGBB value per pixel.
    std::vector<uint32_t> pixels;
    Picture(int w, int h, uint32_t fill = 0xFFC8C8C8) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    // The row length passed last equals the width because rows are packed. The view points into
    // the vector, so it is valid only while the Picture lives and pixels is not resized.
    PixelView View() { return PixelView{pixels.data(), width, height, width}; }
    // There is no bounds check. An x beyond the width silently lands in a later row, so callers
    // must stay inside the picture.
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A dark disk on a light, slightly textured background.
Picture DiskPicture(int w, int h, int cx, int cy, int r) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - cx, dy = y - cy;
            const bool inside = dx * dx + dy * dy <= r * r;
            // The texture runs from 0 to 8 and depends on the position alone, so each run sees the
            // same picture. Pixel (1, 1) gives 20 % 9 = 2, which makes a background grey of 222 or
            // a red of 32 inside the disk.
            const uint32_t noise = static_cast<uint32_t>((x * 7 + y * 13) % 9);
            const uint32_t v = inside ? 30 + noise : 220 + noise;
            p.at(x, y) = 0xFF000000u | (inside ? (v << 16 | 40u << 8 | 60u) : (v << 16 | v << 8 | v));
        }
    return p;
}

// Shared by the tests that use CountingCutout and not reset by it, so a test sets it to 0 just
// before the calls it wants to count. The lasso itself may already have raised it.
int g_calls = 0;
int32_t CUTOUT_CALL CountingCutout(CutoutImage*, CutoutImage*, const CutoutParams*) {
    ++g_calls;
    return 0;
}
int32_t CUTOUT_CALL ThrowingCutout(CutoutImage*, CutoutImage*, const CutoutParams*) {
    // The exception leaves through the same function pointer the real library is called by, so the
    // code that makes the call has to catch it.
    throw std::runtime_error("library fault");
}
CutoutParams g_lastParams{};
int32_t CUTOUT_CALL RecordingCutout(CutoutImage*, CutoutImage*, const CutoutParams* params) {
    // Each call overwrites the copy, so a test sees the parameters of the latest call. The images
    // are left as they were, and the labels seen afterwards come from stamping and flooding alone.
    g_lastParams = *params;
    return 0;
}

// One Edge clip over a picture, with its own store and process values.
struct Clip {
    // Held by reference: the Picture must be declared before the Clip and outlive it, and the test
    // reads the result directly from it.
    Picture& picture;
    MemoryStore store;
    EdgeGlobals globals;
    std::vector<std::string> trace;
    // Declared after store, globals and trace because it is built from them. Members are
    // constructed in this order and destroyed in reverse, so the core never outlives what it
    // refers to.
    EdgeClipCore core;
    // The trace callback captures this, so a Clip must stay where it was built; a copy or move
    // would leave the core writing to the old object. Passing nullptr as fn runs the clip without
    // a library.
    explicit Clip(Picture& p, DoCutoutFn fn = &DoCutout)
        : picture(p), core(store, globals, fn, [this](const char* line) { trace.push_back(line); }) {}

    // The first point is the press, the last the release, and those between are drags. Three
    // points thus give one drag; with two there would be none, and the core would never receive a
    // view of the picture. The list must not be empty.
    void Lasso(const std::vector<EdgeClipCore::Point>& points) {
        core.OnButtonDown(points.front().x, points.front().y);
        for (size_t i = 1; i + 1 < points.size(); ++i)
            core.OnDrag([this] { return picture.View(); }, points[i].x, points[i].y);
        core.OnButtonUp(points.back().x, points.back().y);
    }
    // A stroke in clip-bitmap coordinates: press, a move per point after the first, release.
    void Stroke(EdgeBrush brush, const std::vector<EdgeClipCore::Point>& points, bool release = true) {
        const int type = static_cast<int>(brush);
        // The last argument is the event: 0 for press, 1 for move, 2 for release. The release
        // repeats the last point, so it adds no new position. With release false the stroke stays
        // open, and a test can look at the state before the final library run.
        core.EditClipPictureByEdge(points.front().x, points.front().y, type, 0);
        for (size_t i = 1; i < points.size(); ++i)
            core.EditClipPictureByEdge(points[i].x, points[i].y, type, 1);
        if (release)
            core.EditClipPictureByEdge(points.back().x, points.back().y, type, 2);
    }
    std::vector<uint32_t> ClipPixels() {
        // Right and bottom are exclusive. The rectangle is read anew on each call, so two results
        // can be compared pixel by pixel only while the clip rectangle stays the same.
        const ClipRect r = core.GetClipRect();
        std::vector<uint32_t> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                out.push_back(picture.at(x, y));
        return out;
    }
};

std::vector<EdgeClipCore::Point> Circle(int cx, int cy, int r, int steps) {
    std::vector<EdgeClipCore::Point> points;
    for (int i = 0; i < steps; ++i) {
        // The angle stops one step short of a full turn, so the first point is not repeated and
        // the core's closing segment has to join the ends. With r 110 and 90 steps around (200,
        // 150) the points lie 4 degrees apart, from (310, 150) to (310, 142).
        const double a = 2 * 3.14159265358979 * i / steps;
        points.push_back({cx + static_cast<int>(std::lround(r * std::cos(a))),
                          cy + static_cast<int>(std::lround(r * std::sin(a)))});
    }
    return points;
}

}  // namespace

// The lasso ------------------------------------------------------------------------------------

TEST(EdgeLasso, PressOneMoveAndReleaseStampTwoSegmentsAndTheClosingOne) {
    Picture picture(300, 300);
    Clip clip(picture, nullptr);  // no library: the line itself is what shows
    clip.Lasso({{100, 100}, {200, 100}, {150, 200}});
    // First lasso of the process: the bounds are widened by half of 100.
    EXPECT_EQ(clip.core.GetClipRect(), (ClipRect{50, 50, 250, 250}));
    const CCutoutWrapper& c = clip.core.Cutout();
    // The wrapper counts from the corner of the clip rectangle, here (50, 50). The midpoint (150,
    // 100) of the first segment is therefore crop pixel (100, 50), and the closing segment's
    // midpoint (125, 150) is (75, 100).
    ASSERT_EQ(c.Width(), 200);
    // The middle of each of the three segments (crop coordinates) is user background and
    // transparent; without the closing segment the flood would have emptied the inside.
    for (auto [x, y] : {std::pair{100, 50}, std::pair{125, 100}, std::pair{75, 100}}) {
        EXPECT_EQ(c.Label(x, y), kCutoutUserBackground) << x << "," << y;
        EXPECT_EQ(c.Alpha(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(c.Alpha(100, 80), 255);  // inside the triangle
    EXPECT_EQ(c.Label(5, 5), kCutoutComputedBackground);
    EXPECT_EQ(c.Alpha(5, 5), 0);
    EXPECT_TRUE(clip.core.IsClipReady());
    // The crop was written into the bitmap; outside the rectangle nothing changed.
    EXPECT_EQ(picture.at(150, 130), 0xFFC8C8C8u);
    // Bitmap pixel (60, 60) is crop pixel (10, 10), outside the triangle, so the flood has reached
    // it and its alpha is 0 in the bitmap too.
    EXPECT_EQ(picture.at(60, 60) >> 24, 0u);
    // One pixel up and left of the rectangle's first pixel, which catches a write that starts too
    // early.
    EXPECT_EQ(picture.at(49, 49), 0xFFC8C8C8u);
    // The lasso's own result is the first record. It is the state to return to, not something to
    // undo, so one record alone does not allow a rollback.
    EXPECT_EQ(clip.core.RollbackCount(), 1u);
    EXPECT_FALSE(clip.core.CanRollback());
    // Afterwards the brushes use the "Details" set: the next lasso widens by 15 only.
    EXPECT_EQ(clip.globals.updateRegionRadius, 30.0f);
    EXPECT_EQ(clip.core.Settings().updateRadius, 30.0f);
    EXPECT_EQ(clip.core.Settings().brushRadius, 1.0f);
}

TEST(EdgeLasso, WideningIsClampedToTheBitmapAndTheUpdateRadiusFollowsTheCrop) {
    Picture picture(120, 90);
    Clip clip(picture, &RecordingCutout);
    clip.globals.updateRegionRadius = 30.0f;  // a later lasso of the process
    // The points span x 5 to 110 and y 10 to 85. Widened by 15, half of the 30 set above, that
    // would be -10 to 125 and -5 to 100, so all four sides are cut back to the 120 by 90 bitmap.
    clip.Lasso({{5, 10}, {110, 12}, {60, 85}});
    EXPECT_EQ(clip.core.GetClipRect(), (ClipRect{0, 0, 120, 90}));
    // min(104, 1 × ⌊90 / 4⌋) = 22 during the lasso, seen in the block's mode and alpha border.
    EXPECT_EQ(g_lastParams.mode, 2);
    EXPECT_EQ(g_lastParams.alphaBorderRadius, 3);
    EXPECT_EQ(g_lastParams.maxWorkSize, 320);
    EXPECT_EQ(g_lastParams.cropMargin, 32);
    EXPECT_EQ(g_lastParams.smoothness, 30.0f);
    EXPECT_EQ(g_lastParams.reduce, 1);
    EXPECT_EQ(g_lastParams.removeSmallRegions, 1);
    EXPECT_EQ(g_lastParams.reserved6, 1024);
    EXPECT_EQ(g_lastParams.reserved7, 0.001f);
    EXPECT_EQ(g_lastParams.iterations, 1);
    EXPECT_EQ(g_lastParams.foregroundComponents, 3);
    EXPECT_EQ(g_lastParams.backgroundComponents, 3);
    EXPECT_EQ(g_lastParams.maxSamples, 1024);
    EXPECT_EQ(g_lastParams.foregroundIslandDivisor, 1000);
    EXPECT_EQ(g_lastParams.backgroundHoleDivisor, 100);
    // The unknown band reaches 22 pixels from the line, not 104.
    const CCutoutWrapper& c = clip.core.Cutout();
    // The clip rectangle starts at (0, 0), so crop and bitmap coordinates agree here. At x 57 the
    // first segment runs at about y 11. Pixel (57, 37) lies more than 22 but less than 104 pixels
    // from all three segments, so a radius that was not reduced would have made it unknown.
    EXPECT_EQ(c.Label(57, 30), kCutoutUnknown);             // ~19 px below the first segment
    EXPECT_EQ(c.Label(57, 37), kCutoutComputedForeground);  // ~25 px below it
}

TEST(EdgeLasso, ReleaseWithoutAMoveTouchesNoBitmapAndIsNotReady) {
    Picture picture(100, 100);
    const std::vector<uint32_t> before = picture.pixels;
    Clip clip(picture);
    // The core is driven directly because only OnDrag hands it the picture. Without a drag it has
    // no view, and the release has nothing to cut.
    clip.core.OnButtonDown(40, 40);
    clip.core.OnButtonUp(40, 40);
    EXPECT_FALSE(clip.core.IsClipReady());
    EXPECT_EQ(picture.pixels, before);
    EXPECT_FALSE(clip.core.CanRollback());
    // Brush events on such a clip change nothing either.
    clip.Stroke(EdgeBrush::Add, {{40, 40}, {45, 45}});
    EXPECT_EQ(picture.pixels, before);
}

TEST(EdgeLasso, RealLibraryCutsAlongTheObjectWithASoftBorder) {
    Picture picture = DiskPicture(400, 300, 200, 150, 70);
    Clip clip(picture);
    clip.Lasso(Circle(200, 150, 110, 90));
    ASSERT_TRUE(clip.core.IsClipReady());
    const ClipRect r = clip.core.GetClipRect();
    int opaqueObject = 0, objectPixels = 0, clearBackground = 0, backgroundPixels = 0, soft = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const int dx = x - 200, dy = y - 150;
            const int d2 = dx * dx + dy * dy;
            const uint32_t a = picture.at(x, y) >> 24;
            // The limit is about 112.8 pixels from the centre, since 111 * 111 + 400 = 12721. That
            // leaves room for the rounding of the lasso points and the width of the line itself,
            // so every pixel tested here lies clearly outside.
            if (d2 >= 111 * 111 + 400) {
                EXPECT_EQ(a, 0u) << "outside the lasso at " << x << "," << y;
            }
            // Two zones are judged, both 10 pixels clear of the disk's edge at 70 and of the lasso
            // at 110: inside 60 is object, between 80 and 100 is background. The soft border falls
            // between them and is counted separately.
            if (d2 < 60 * 60) {
                ++objectPixels;
                opaqueObject += a == 255;
            } else if (d2 > 80 * 80 && d2 < 100 * 100) {
                ++backgroundPixels;
                clearBackground += a == 0;
            }
            soft += a > 0 && a < 255;
        }
    // The object must be opaque throughout, while the background may keep up to a tenth of its
    // pixels not fully clear, because the library estimates that side from the colours.
    EXPECT_EQ(opaqueObject, objectPixels);
    EXPECT_GT(clearBackground, backgroundPixels * 9 / 10);
    EXPECT_GT(soft, 100);  // an anti-aliased border around the disk
}

// Stamping -------------------------------------------------------------------------------------

struct StampCase {
    const char* what;
    int brushType;
    uint8_t before;
    // Pixel (20 + dx, 20) is the one prepared and checked, so dx is also its exact distance from
    // the stamp.
    int dx;  // distance from the stamped point along x
    uint8_t label;
    int alpha;  // -1: unchanged (255)
};

class EdgeStamp : public testing::TestWithParam<StampCase> {};

TEST_P(EdgeStamp, LabelsUnderTheCoreAndInTheRings) {
    // brushRadius 2, updateRadius 5, iParam 4: core d < 2, update ring d < 5, iParam ring d < 6.
    const StampCase& c = GetParam();
    Picture picture(40, 40);
    CCutoutWrapper w;
    ASSERT_TRUE(w.Fill(picture.View(), ClipRect{0, 0, 40, 40}));
    EdgeClipSettings s;
    s.brushRadius = 2.0f;
    s.updateRadius = 5.0f;
    s.brushType = c.brushType;
    w.SetSettings(s);
    // The label is set after Fill, which gives every pixel its starting label and an alpha of 255.
    // SetLabel changes no alpha, so an alpha other than 255 at the end comes from the stamp.
    w.SetLabel(20 + c.dx, 20, c.before);
    // Both ends are the same point, so the segment has no length and the rings are plain circles
    // around (20, 20).
    w.StampSegment(20, 20, 20, 20, 4);
    EXPECT_EQ(w.Label(20 + c.dx, 20), c.label) << c.what;
    EXPECT_EQ(w.Alpha(20 + c.dx, 20), c.alpha < 0 ? 255 : c.alpha) << c.what;
}

// The limits are strict: distance 5 is outside the update ring and 6 outside the iParam ring. The
// update ring spares the marks 0 and 255, so the remove mark at distance 4 is freed by the iParam
// ring, which reaches to 4 + 2 = 6. A brush type other than 0 and 1 sets label 192 and leaves
// alpha alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeStamp,
    testing::Values(StampCase{"add core over a remove mark", 1, 0, 1, 255, 255},
                    StampCase{"remove core", 0, 192, 1, 0, 0},
                    StampCase{"other brush type marks foreground", 7, 64, 1, 192, -1},
                    StampCase{"update ring frees a computed label", 1, 64, 3, 128, -1},
                    StampCase{"update ring keeps an add mark", 1, 255, 3, 255, -1},
                    StampCase{"add brush frees a remove mark inside the update ring", 1, 0, 4, 128, -1},
                    StampCase{"iParam ring frees a remove mark under the add brush", 1, 0, 5, 128, -1},
                    StampCase{"iParam ring keeps a mark of the same kind", 1, 255, 5, 255, -1},
                    StampCase{"iParam ring keeps a remove mark under the remove brush", 0, 0, 5, 0, -1},
                    StampCase{"iParam ring frees an add mark under the remove brush", 0, 255, 5, 128, -1},
                    StampCase{"beyond every ring", 1, 0, 6, 0, -1}),
    testsupport::CaseNumber());

// The stamp passes over pixels it cannot change; every pixel must still end as the rule gives
// it, evaluated at every pixel of the box. Labels of every kind, scattered, so that the rings
// meet each of them; a stroke of segments stamped one after the other, as a lasso is.
struct StampRunCase {
    const char* what;
    int brushType;
    float brushRadius, updateRadius;
    int iParam;
    std::vector<EdgeClipCore::Point> points;
};

class EdgeStampRun : public testing::TestWithParam<StampRunCase> {};

TEST_P(EdgeStampRun, EveryPixelEndsAsTheRuleGivesIt) {
    const StampRunCase& c = GetParam();
    const int size = 160;
    Picture picture(size, size);
    CCutoutWrapper w;
    ASSERT_TRUE(w.Fill(picture.View(), ClipRect{0, 0, size, size}));
    // The values the stamping rule knows, and 7, which it must treat like any other label that is
    // not a user mark.
    const uint8_t kinds[] = {0, 64, 128, 192, 255, 7};
    // These two arrays are the expected result. They are carried along from segment to segment
    // beside the wrapper, so an error in an early segment is still seen unless a later one covers
    // it.
    std::vector<uint8_t> labels(static_cast<size_t>(size) * size), alphas(labels.size(), 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The mix of x, y and their product avoids plain stripes. Pixel (1, 0) gives index 7 %
            // 6 = 1 and so label 64; pixel (3, 2) gives 48 % 6 = 0 and label 0.
            const uint8_t l = kinds[static_cast<unsigned>(x * 7 + y * 13 + (x * y) % 5) % 6];
            w.SetLabel(x, y, l);
            labels[static_cast<size_t>(y) * size + x] = l;
        }
    EdgeClipSettings s;
    s.brushRadius = c.brushRadius;
    s.updateRadius = c.updateRadius;
    s.brushType = c.brushType;
    w.SetSettings(s);
    // The brush's own mark: 0 for remove, 255 for add and 192 for any other type. The same number
    // doubles as the alpha for the first two.
    const uint8_t code = c.brushType == 0 ? 0 : c.brushType == 1 ? 255 : 192;
    // Comparing squares avoids a root for each pixel and drops the sign of the radius.
    const float rb2 = c.brushRadius * c.brushRadius, ru2 = c.updateRadius * c.updateRadius;
    // The sum is taken before squaring, so the sign of the brush radius still counts here: iParam
    // 2 with radius -2 gives 0, and that case has no iParam ring.
    const float ri = static_cast<float>(c.iParam) + c.brushRadius, ri2 = ri * ri;
    // The box grows with the update radius alone. In the add case the iParam ring is 9 + 3 = 12
    // wide but the update radius only 4, so around the segment from (20, 80) to (60, 70) rows
    // outside 65 to 85 stay untouched. StampSegment has to cut the ring at the same place.
    const int reach = static_cast<int>(std::floor(c.updateRadius));
    for (size_t i = 1; i < c.points.size(); ++i) {
        // The newer point is the start and the previous one the end.
        const int x0 = c.points[i].x, y0 = c.points[i].y, x1 = c.points[i - 1].x, y1 = c.points[i - 1].y;
        w.StampSegment(x0, y0, x1, y1, c.iParam);
        const float dx = static_cast<float>(x1 - x0), dy = static_cast<float>(y1 - y0);
        const float length2 = dx * dx + dy * dy;
        for (int y = std::max(std::min(y0, y1) - reach - 1, 0); y <= std::min(std::max(y0, y1) + reach + 1, size - 1); ++y)
            for (int x = std::max(std::min(x0, x1) - reach - 1, 0); x <= std::min(std::max(x0, x1) + reach + 1, size - 1);
                 ++x) {
                const float vx = static_cast<float>(x - x0), vy = static_cast<float>(y - y0);
                // The projection onto the segment, not yet divided by its length. At or below 0
                // the start is the nearest point, at length2 or above the end is, and between them
                // Pythagoras gives the distance to the line. For (0, 0) to (10, 0) and pixel (4,
                // 3): t is 40, length2 is 100, and d2 is 25 - 1600 / 100 = 9. A segment without
                // length has t = 0 and takes the first branch, so nothing is divided by zero.
                const float t = vx * dx + vy * dy;
                const float ex = static_cast<float>(x - x1), ey = static_cast<float>(y - y1);
                const float d2 = t <= 0.0f ? vx * vx + vy * vy
                                 : t >= length2 ? ex * ex + ey * ey
                                                : vx * vx + vy * vy - t * t / length2;
                uint8_t& l = labels[static_cast<size_t>(y) * size + x];
                // The core is tested first and overrides every earlier label, user marks included.
                // The rings apply only to pixels outside it.
                if (d2 < rb2) {
                    l = code;
                    // Code 192 is a label only; written as an alpha it would make the pixels
                    // partly transparent.
                    if (code != 192)
                        alphas[static_cast<size_t>(y) * size + x] = code;
                } else if ((d2 < ru2 && l != 0 && l != 255) || (d2 < ri2 && l != code)) {
                    // Either ring makes the pixel unknown. The update ring spares both kinds of
                    // user mark, the iParam ring only the brush's own. That is why the segments of
                    // one remove or add stroke do not erase each other, while a brush of another
                    // type can turn its own earlier 192 marks back into 128.
                    l = 128;
                }
            }
    }
    // Mismatches are summed into one check, since 25600 separate expectations would bury the
    // result when a rule breaks.
    int wrong = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            wrong += w.Label(x, y) != labels[static_cast<size_t>(y) * size + x] ||
                     w.Alpha(x, y) != alphas[static_cast<size_t>(y) * size + x];
    EXPECT_EQ(wrong, 0) << c.what;
}

// The first stroke returns to (40, 40) as a lasso closes. The repeated (80, 80) gives a segment
// without length, and the stroke along the edges sends its rings past all four sides, where the
// box is clamped to 0 and 159.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeStampRun,
    testing::Values(
        StampRunCase{"lasso: remove brush, wide update ring, short segments", 0, 2.0f, 40.0f, 5,
                     {{40, 40}, {46, 42}, {52, 45}, {57, 50}, {60, 57}, {61, 64}, {40, 40}}},
        StampRunCase{"add brush, iParam ring wider than the update ring", 1, 3.0f, 4.0f, 9,
                     {{20, 80}, {60, 70}, {61, 70}, {100, 120}}},
        StampRunCase{"other brush type over every label", 7, 2.5f, 12.0f, 5, {{80, 80}, {80, 80}, {90, 60}}},
        StampRunCase{"segments along the crop's edges", 0, 1.0f, 30.0f, 5, {{0, 0}, {159, 0}, {159, 159}, {0, 159}}},
        StampRunCase{"negative radii count by their size", 1, -2.0f, -9.0f, 2, {{30, 130}, {70, 100}}}),
    testsupport::CaseNumber());

TEST(EdgeStroke, SegmentsWithAnEndpointOutsideTheCropAreSkipped) {
    Picture picture(400, 400);
    Clip clip(picture, nullptr);
    clip.Lasso(Circle(200, 200, 100, 60));
    const ClipRect r = clip.core.GetClipRect();
    ASSERT_EQ(r, (ClipRect{50, 50, 350, 350}));
    // Inside → inside → outside (x 360) → inside: only the first segment is stamped.
    clip.Stroke(EdgeBrush::Remove, {{150, 200}, {250, 200}, {360, 250}, {230, 250}}, false);
    const CCutoutWrapper& c = clip.core.Cutout();
    // Takes bitmap coordinates and subtracts the corner of the clip rectangle, so the numbers
    // below can be compared with the stroke's points.
    auto alpha = [&](int x, int y) { return c.Alpha(x - r.left, y - r.top); };
    EXPECT_EQ(c.Label(200 - r.left, 200 - r.top), kCutoutUserBackground);
    EXPECT_EQ(alpha(200, 200), 0);
    EXPECT_EQ(alpha(250, 200), 0);
    // On the skipped segments, where they cross the crop, nothing was stamped.
    EXPECT_EQ(alpha(280, 214), 255);
    // This segment ends inside the crop at (230, 250) and only its start lies outside, so one
    // outside endpoint at either end is enough to skip it. Even the pixel next to the inner end
    // stays opaque.
    EXPECT_EQ(alpha(260, 250), 255);
    EXPECT_EQ(alpha(231, 250), 255);
}

TEST(EdgeStroke, AddBrushAcrossEarlierRemoveMarks) {
    Picture picture(300, 300);
    Clip clip(picture, nullptr);
    clip.Lasso(Circle(150, 150, 100, 60));
    const ClipRect r = clip.core.GetClipRect();
    clip.Stroke(EdgeBrush::Remove, {{150, 100}, {150, 200}});
    // The order matters: the horizontal add stroke comes second and overrides the remove marks
    // where the two lines cross at (150, 150).
    clip.Stroke(EdgeBrush::Add, {{100, 150}, {200, 150}});
    const CCutoutWrapper& c = clip.core.Cutout();
    auto label = [&](int x, int y) { return c.Label(x - r.left, y - r.top); };
    // The crossing: add marks within the brush (radius 1: the line itself), the remove marks
    // within iParam + 1 = 6 of it unknown, those further away still user background.
    EXPECT_EQ(label(150, 150), kCutoutUserForeground);
    EXPECT_EQ(label(150, 154), kCutoutUnknown);
    EXPECT_EQ(label(150, 145), kCutoutUnknown);
    // At distance 40 this mark is beyond the iParam ring of 6. Nearer marks become unknown so that
    // the cut can be decided anew around the crossing.
    EXPECT_EQ(label(150, 110), kCutoutUserBackground);
    EXPECT_EQ(label(120, 150), kCutoutUserForeground);
}

// The flood from the border and the dirty rectangle -------------------------------------------------

TEST(EdgeClearOutside, StopsAtTheLineAndLeaksThroughAGap) {
    for (bool gap : {false, true}) {
        Picture picture(30, 30);
        CCutoutWrapper w;
        ASSERT_TRUE(w.Fill(picture.View(), ClipRect{0, 0, 30, 30}));
        // Draws a closed square from 5 to 24 with user background labels. In the second round the
        // single pixel (24, 15) on its right side is left out.
        for (int i = 5; i <= 24; ++i) {
            w.SetLabel(i, 5, 0);
            w.SetLabel(i, 24, 0);
            w.SetLabel(5, i, 0);
            if (!(gap && i == 15))
                w.SetLabel(24, i, 0);
        }
        // An unknown pixel inside the square, not connected to anything, shows that the flood also
        // replaces unknown labels once it gets in.
        w.SetLabel(12, 12, kCutoutUnknown);
        w.ClearOutside();
        EXPECT_EQ(w.Label(2, 2), kCutoutComputedBackground);
        EXPECT_EQ(w.Alpha(2, 2), 0);
        EXPECT_EQ(w.Label(5, 10), kCutoutUserBackground);  // the line itself stays
        // SetLabel drew this line, so its alpha is still 255. The flood stops in front of the line
        // and does not clear it; in a real lasso the stamp has already done that.
        EXPECT_EQ(w.Alpha(5, 10), 255);
        EXPECT_EQ(w.Label(12, 12), gap ? kCutoutComputedBackground : kCutoutUnknown) << gap;
        EXPECT_EQ(w.Alpha(12, 12), gap ? 0 : 255) << gap;
        // Never labelled by the test, so in the closed square it keeps the foreground label that
        // Fill gave it.
        EXPECT_EQ(w.Label(20, 20), gap ? kCutoutComputedBackground : kCutoutComputedForeground) << gap;
    }
}

struct DirtyCase {
    std::vector<std::pair<int, int>> unknown;
    float alphaBorderRadius;
    EdgeRect expected;
};

class EdgeDirtyRect : public testing::TestWithParam<DirtyCase> {};

TEST_P(EdgeDirtyRect, UnknownBoxWidenedByBorderAndMargin) {
    const DirtyCase& c = GetParam();
    Picture picture(200, 120);
    CCutoutWrapper w;
    ASSERT_TRUE(w.Fill(picture.View(), ClipRect{0, 0, 200, 120}));
    EdgeClipSettings s;
    s.alphaBorderRadius = c.alphaBorderRadius;
    w.SetSettings(s);
    for (auto [x, y] : c.unknown)
        w.SetLabel(x, y, kCutoutUnknown);
    // The returned rectangle has inclusive edges in crop coordinates, so the largest values
    // possible here are 199 and 119.
    EXPECT_EQ(w.RunCutout(), c.expected);
}

// The box grows by 32 plus the alpha border without its fraction: 3.0 and 3.9 both give 35, so x
// 100 becomes 65 and 135. Results are clamped to the picture. With no unknown pixel the box starts
// inverted, at (199, 119) to (0, 0), and widening by 35 leaves it inverted as {164, 84, 35, 35}. A
// caller must expect a left edge beyond the right one.
INSTANTIATE_TEST_SUITE_P(Cases, EdgeDirtyRect,
                         testing::Values(DirtyCase{{{100, 60}, {110, 70}}, 3.0f, {65, 25, 145, 105}},
                                         DirtyCase{{{100, 60}}, 3.9f, {65, 25, 135, 95}},
                                         DirtyCase{{{5, 100}, {190, 3}}, 3.0f, {0, 0, 199, 119}},
                                         // No unknown pixel: the empty box's start, widened.
                                         DirtyCase{{}, 3.0f, {164, 84, 35, 35}}),
                         testsupport::CaseNumber());

// The library's rhythm and the undo list ---------------------------------------------------------

TEST(EdgeStroke, LibraryRunsOnEveryEighthMoveAndAtRelease) {
    Picture picture(300, 300);
    Clip clip(picture, &CountingCutout);
    clip.Lasso(Circle(150, 150, 100, 40));
    struct Case {
        int moves;
        int beforeRelease;
    };
    for (const Case c : {Case{7, 0}, Case{16, 2}, Case{8, 1}}) {
        std::vector<EdgeClipCore::Point> points;
        // The first point is the press, so one point more than the number of moves is needed.
        for (int i = 0; i <= c.moves; ++i)
            points.push_back({120 + i, 150});
        // Reset after the lasso, whose own library run must not be counted.
        g_calls = 0;
        clip.Stroke(EdgeBrush::Add, points, false);
        EXPECT_EQ(g_calls, c.beforeRelease) << c.moves;
        // Cleared so that the list below holds the release's lines only. Their order shows that
        // the library has finished before the bitmap is updated from its result.
        clip.trace.clear();
        clip.core.EditClipPictureByEdge(points.back().x, points.back().y, 1, 2);
        // The release runs the library once more whatever the count: after 8 moves, where it has
        // only just run, as well as after 7.
        EXPECT_EQ(g_calls, c.beforeRelease + 1) << c.moves;
        EXPECT_EQ(clip.trace, (std::vector<std::string>{
                                  "CEdgeAutoClip::EditClipPictureByEdge MOUSE_UP DoCutout() begin",
                                  "CEdgeAutoClip::EditClipPictureByEdge MOUSE_UP DoCutout() end",
                                  "CEdgeAutoClip::EditClipPictureByEdge MOUSE_UP UpdateBitmap() begin",
                                  "CEdgeAutoClip::EditClipPictureByEdge MOUSE_UP UpdateBitmap() end"}));
    }
    // A stroke cut short (no release) leaves its moves counted for the next stroke.
    g_calls = 0;
    // Each of the two strokes has a press and four moves. 4 + 4 = 8, so the single call falls on
    // the last move of the second stroke.
    clip.Stroke(EdgeBrush::Add, {{120, 150}, {121, 150}, {122, 150}, {123, 150}, {124, 150}}, false);
    clip.Stroke(EdgeBrush::Add, {{120, 160}, {121, 160}, {122, 160}, {123, 160}, {124, 160}}, false);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(clip.trace.back(), "CEdgeAutoClip::EditClipPictureByEdge MOUSE_MOVE UpdateBitmap() end");
}

TEST(EdgeUndo, ThreeStrokesLeaveTwoUndos) {
    Picture picture = DiskPicture(400, 300, 200, 150, 70);
    Clip clip(picture);
    clip.Lasso(Circle(200, 150, 110, 90));
    // Index 0 is the state after the lasso, and index n the state after stroke n.
    std::vector<std::vector<uint32_t>> states{clip.ClipPixels()};
    clip.Stroke(EdgeBrush::Add, {{130, 110}, {140, 100}, {150, 95}, {160, 92}});
    states.push_back(clip.ClipPixels());
    clip.Stroke(EdgeBrush::Remove, {{200, 150}, {210, 150}, {220, 150}, {230, 152}});
    states.push_back(clip.ClipPixels());
    clip.Stroke(EdgeBrush::Remove, {{180, 120}, {180, 130}, {180, 140}, {181, 170}});
    states.push_back(clip.ClipPixels());
    EXPECT_NE(states[1], states[0]);
    EXPECT_NE(states[2], states[1]);
    EXPECT_NE(states[3], states[2]);
    // The lasso and three strokes make four states, but three are kept and the oldest is dropped.
    // What remains is states 1 to 3, and as the last record left cannot be undone, two undos are
    // possible.
    EXPECT_EQ(clip.core.RollbackCount(), 3u);

    // Transparent pixels come back as transparent white, the others exactly.
    auto restored = [](std::vector<uint32_t> pixels) {
        // A fully transparent pixel loses its colour in the record, so the expected pixels are
        // brought to the same form before comparing. A pixel with any alpha must match exactly.
        for (uint32_t& p : pixels)
            if ((p >> 24) == 0)
                p = kClearPixel;
        return pixels;
    };
    ASSERT_TRUE(clip.core.CanRollback());
    clip.core.Rollback();
    EXPECT_EQ(clip.ClipPixels(), restored(states[2]));
    ASSERT_TRUE(clip.core.CanRollback());
    clip.core.Rollback();
    EXPECT_EQ(clip.ClipPixels(), restored(states[1]));
    EXPECT_FALSE(clip.core.CanRollback());
    // A rollback with nothing left to undo has no effect, so a caller that skips CanRollback does
    // not damage the clip.
    clip.core.Rollback();  // the state before the first stroke is gone
    EXPECT_EQ(clip.ClipPixels(), restored(states[1]));
    // The labels came back too: the same stroke again gives the same cut as the first time.
    clip.Stroke(EdgeBrush::Remove, {{200, 150}, {210, 150}, {220, 150}, {230, 152}});
    // Both sides are normalised because the pixels now went through an undo and may hold clear
    // white where the first run still held a colour.
    EXPECT_EQ(restored(clip.ClipPixels()), restored(states[2]));
}

// A clip takes the storage that earlier clips and dropped undo records left (SpareBuffers),
// dirty with their pixels: what it cuts, records and undoes must not show any of it.
TEST(EdgeUndo, AClipOnKeptBuffersCutsAndUndoesAsOnNewOnes) {
    // Builds a clip of its own, which is destroyed on return, so its buffers are free for the next
    // run. The result has six pixel states: the lasso, four strokes and one rollback.
    auto run = [](int edges) {
        Picture picture = DiskPicture(400, 300, 200, 150, 70);
        Clip clip(picture);
        clip.Lasso(Circle(200, 150, 110, edges));
        std::vector<std::vector<uint32_t>> states{clip.ClipPixels()};
        for (int stroke = 0; stroke < 4; ++stroke) {
            clip.Stroke(stroke % 2 ? EdgeBrush::Remove : EdgeBrush::Add,
                        {{150 + stroke * 10, 110}, {160 + stroke * 10, 120}, {170 + stroke * 10, 135}});
            states.push_back(clip.ClipPixels());
        }
        clip.core.Rollback();
        states.push_back(clip.ClipPixels());
        // Copied while the clip is alive, because LabelData points into the wrapper's storage.
        std::vector<uint8_t> labels(clip.core.Cutout().LabelData(),
                                    clip.core.Cutout().LabelData() + clip.core.Cutout().Bytes());
        return std::pair{states, labels};
    };
    // Empties the pool, so that the first run really works on new buffers whatever earlier tests
    // left behind.
    SpareBuffers::Release();
    const auto fresh = run(90);
    EXPECT_GT(SpareBuffers::KeptBytes(), 0u) << "a finished clip leaves its buffers";
    // A clip of other pixels first (a lasso of another shape, a picture of a larger size), so
    // that what the kept buffers hold differs from what the next clip writes.
    {
        // The inner block matters: this clip has to be destroyed before the next run, otherwise
        // its buffers would not be available for reuse.
        Picture other = DiskPicture(500, 400, 260, 190, 120);
        // Changes the colours and keeps the alpha, so leftover pixels in a kept buffer differ from
        // those of the disk picture.
        for (uint32_t& p : other.pixels)
            p ^= 0x00A5A5A5u;
        Clip clip(other);
        clip.Lasso(Circle(260, 190, 170, 40));
        clip.Stroke(EdgeBrush::Remove, {{200, 190}, {260, 190}, {300, 200}});
    }
    // Same input as the first run, so any difference comes from what the reused buffers held.
    // Labels are compared as well as pixels, because a stale label may show only in a later cut.
    const auto reused = run(90);
    EXPECT_EQ(reused.first, fresh.first);
    EXPECT_EQ(reused.second, fresh.second);
    EXPECT_LE(SpareBuffers::KeptBytes(), SpareBuffers::kKeptBytes);
}

TEST(EdgeChange, HasChangedComparesWithTheLastSnapshot) {
    Picture picture = DiskPicture(400, 400, 200, 200, 60);
    Clip clip(picture);
    clip.Lasso(Circle(200, 200, 100, 60));
    // Makes the present bitmap the reference, so the lasso's own changes no longer count.
    clip.core.SaveRect();
    EXPECT_FALSE(clip.core.HasChanged());
    clip.Stroke(EdgeBrush::Remove, {{200, 200}, {210, 200}, {220, 200}});
    EXPECT_TRUE(clip.core.HasChanged());
    clip.core.SaveRect();
    EXPECT_FALSE(clip.core.HasChanged());
    // Pixels outside the clip rectangle do not count.
    picture.at(0, 0) = 0;
    EXPECT_FALSE(clip.core.HasChanged());
    const ClipRect r = clip.core.GetClipRect();
    // The last pixel inside the exclusive right and bottom edges, changed by its lowest blue bit.
    // It is written past the core, so HasChanged must compare the pixels themselves and not rely
    // on a note of what the brush touched.
    picture.at(r.right - 1, r.bottom - 1) ^= 1;
    EXPECT_TRUE(clip.core.HasChanged());
}

TEST(EdgeChange, SnapshotIsTheBitmapBeforeEachUpdate) {
    // The snapshot is brought up to date only where the bitmap changed since: after strokes,
    // an undo and a save it must still equal the whole clip as it was before the update.
    Picture picture = DiskPicture(400, 400, 200, 200, 60);
    Clip clip(picture);
    clip.Lasso(Circle(200, 200, 100, 60));
    int updates = 0;
    auto event = [&](int x, int y, EdgeBrush brush, int code) {
        // Copied before the event, because the snapshot is expected to hold the bitmap as it was
        // just before that event's update.
        const std::vector<uint32_t> before = clip.ClipPixels();
        clip.trace.clear();
        clip.core.EditClipPictureByEdge(x, y, static_cast<int>(brush), code);
        // An event that updates the bitmap writes trace lines, and a press or an ordinary move
        // writes none. With the trace cleared beforehand, any line marks an update to check.
        if (!clip.trace.empty()) {
            ++updates;
            EXPECT_EQ(clip.core.Snapshot(), before) << "update " << updates;
        }
    };
    auto stroke = [&](int x0, int y0, EdgeBrush brush) {
        event(x0, y0, brush, 0);
        // Nine moves, so the library runs within the moves and the release does not coincide with
        // that run.
        for (int i = 1; i <= 9; ++i)
            event(x0 + i * 3, y0, brush, 1);
        event(x0 + 27, y0, brush, 2);
    };
    stroke(150, 170, EdgeBrush::Remove);
    stroke(160, 240, EdgeBrush::Add);
    clip.core.Rollback();
    stroke(190, 200, EdgeBrush::Remove);
    clip.core.SaveRect();
    stroke(130, 130, EdgeBrush::Add);
    // Each of the four strokes updates twice, once during its moves and once at release. The exact
    // count also proves that the check inside event was really reached.
    EXPECT_EQ(updates, 8);
}

TEST(EdgeChange, ChangedRectCoversWhatWasWritten) {
    Picture picture(300, 300);
    Clip clip(picture, nullptr);
    clip.Lasso(Circle(150, 150, 100, 60));
    EXPECT_EQ(clip.core.TakeChangedRect(), clip.core.GetClipRect());
    // Taking the rectangle resets it, so a second call without changes in between returns an empty
    // one.
    EXPECT_EQ(clip.core.TakeChangedRect().Width(), 0);
    const std::vector<uint32_t> before = picture.pixels;
    clip.Stroke(EdgeBrush::Remove, {{150, 150}, {151, 150}});
    const ClipRect changed = clip.core.TakeChangedRect();
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            if (picture.at(x, y) != before[static_cast<size_t>(y) * 300 + x]) {
                // Only containment is required: a rectangle larger than necessary passes, one that
                // misses a changed pixel fails, since a window repainting just this area would
                // show old pixels there.
                ASSERT_TRUE(x >= changed.left && x < changed.right && y >= changed.top && y < changed.bottom)
                    << x << "," << y;
            }
}

TEST(EdgeFaults, AThrowingLibraryIsContained) {
    Picture picture(200, 200);
    Clip clip(picture, &ThrowingCutout);
    EXPECT_NO_THROW(clip.Lasso(Circle(100, 100, 60, 30)));
    EXPECT_TRUE(clip.core.IsClipReady());  // the lasso shape, its line transparent
    EXPECT_NO_THROW(clip.Stroke(EdgeBrush::Add, {{100, 100}, {110, 100}}));
    // The stroke was recorded although its library run failed, so the user can still undo it.
    EXPECT_TRUE(clip.core.CanRollback());
}

TEST(EdgeFaults, WithoutTheLibraryTheBrushChangesOnlyItsCore) {
    Picture picture(300, 300);
    Clip clip(picture, nullptr);
    clip.Lasso(Circle(150, 150, 100, 60));
    const std::vector<uint32_t> before = picture.pixels;
    clip.Stroke(EdgeBrush::Remove, {{150, 150}, {160, 150}});
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            // The core is strictly closer than 1 pixel, so on a horizontal line only the pixels of
            // row 150 belong to it, both ends included.
            const bool core = y == 150 && x >= 150 && x <= 160;  // brush radius 1: the line
            const uint32_t was = before[static_cast<size_t>(y) * 300 + x];
            // Removing clears the alpha byte and keeps the colour. The rings around the line
            // change labels only, and without a library nothing turns those into alpha.
            EXPECT_EQ(picture.at(x, y), core ? (was & 0x00FFFFFFu) : was) << x << "," << y;
        }
}

// Registry sets ----------------------------------------------------------------------------------

TEST(EdgeSettingsLoad, MissingKeysAreCreatedWithTheirDefaults) {
    MemoryStore store;
    EdgeGlobals g;
    LoadEdgeSet(store, EdgeSet::Hybird, g);
    EXPECT_EQ(g.brushRadius, 2.0f);
    EXPECT_EQ(g.updateRegionRadius, 104.0f);
    EXPECT_EQ(g.alphaBorderRadius, 3.0f);
    EXPECT_EQ(g.fParam, 1.0f);
    // fParam is stored as text, the other values as DWORDs, so reading it with ReadDWORD would
    // find nothing.
    EXPECT_EQ(store.ReadString(EdgeSet::Hybird, L"fParam"), std::optional<std::wstring>(L"1"));
    EXPECT_EQ(store.ReadDWORD(EdgeSet::Hybird, L"iParam"), std::optional<uint32_t>(5));
    // Loaded into the same globals, so the Details radii replace those of the set loaded before.
    // The one loaded last is the one in force.
    LoadEdgeSet(store, EdgeSet::Details, g);
    EXPECT_EQ(g.brushRadius, 1.0f);
    EXPECT_EQ(g.updateRegionRadius, 30.0f);
    EXPECT_EQ(store.ReadDWORD(EdgeSet::Details, L"UpdateRegionRadius"), std::optional<uint32_t>(30));
    // The Details set has no fParam of its own and loading it must not create one.
    EXPECT_FALSE(store.ReadString(EdgeSet::Details, L"fParam").has_value());
}

TEST(EdgeSettingsLoad, UnreadableAndEmptyValuesFallBackAndAreWrittenBack) {
    MemoryStore store;
    // The key has to exist first, since the store drops writes to a missing key.
    store.CreateKey(EdgeSet::Hybird);
    store.WriteDWORD(EdgeSet::Hybird, L"BrushRadius", 6);
    store.WriteString(EdgeSet::Hybird, L"UpdateRegionRadius", L"80");  // wrong type: unreadable
    store.WriteString(EdgeSet::Hybird, L"fParam", L"");                // empty: missing
    // AlphaBorderRadius missing.
    EdgeGlobals g;
    LoadEdgeSet(store, EdgeSet::Hybird, g);
    EXPECT_EQ(g.brushRadius, 6.0f);
    EXPECT_EQ(g.updateRegionRadius, 104.0f);
    EXPECT_EQ(g.alphaBorderRadius, 3.0f);
    EXPECT_EQ(g.fParam, 1.0f);
    // The default replaced the string of the wrong type with a DWORD, so the next load reads it
    // normally.
    EXPECT_EQ(store.ReadDWORD(EdgeSet::Hybird, L"UpdateRegionRadius"), std::optional<uint32_t>(104));
    EXPECT_EQ(store.ReadDWORD(EdgeSet::Hybird, L"AlphaBorderRadius"), std::optional<uint32_t>(3));
    EXPECT_EQ(store.ReadString(EdgeSet::Hybird, L"fParam"), std::optional<std::wstring>(L"1"));
    // A readable value is left alone; writing defaults over it would lose the user's setting.
    EXPECT_EQ(store.ReadDWORD(EdgeSet::Hybird, L"BrushRadius"), std::optional<uint32_t>(6));

    store.WriteString(EdgeSet::Hybird, L"fParam", L"0.5");
    store.WriteDWORD(EdgeSet::Hybird, L"iParam", 9);
    LoadEdgeSet(store, EdgeSet::Hybird, g);
    // iParam is read by its own call, so a changed value reaches the globals only through
    // LoadIParam.
    LoadIParam(store, g);
    EXPECT_EQ(g.fParam, 0.5f);
    EXPECT_EQ(g.iParam, 9);
    // Replaces the number 9 by text. The load must return to the default 5 and not keep the 9
    // already in the globals, and it repairs the stored value as well.
    store.WriteString(EdgeSet::Hybird, L"iParam", L"x");
    LoadIParam(store, g);
    EXPECT_EQ(g.iParam, 5);
    EXPECT_EQ(store.ReadDWORD(EdgeSet::Hybird, L"iParam"), std::optional<uint32_t>(5));
}

TEST(EdgeSettingsLoad, FParamIsReadAsADecimalNumber) {
    // Leading blanks are skipped and reading stops at the first character that does not fit, so "
    // 2.5x" gives 2.5. Text without a number gives 0 and not the default, and negative values pass
    // unchanged.
    EXPECT_EQ(ParseFParam(L"0.25"), 0.25f);
    EXPECT_EQ(ParseFParam(L"  2.5x"), 2.5f);
    EXPECT_EQ(ParseFParam(L"abc"), 0.0f);
    EXPECT_EQ(ParseFParam(L"-1"), -1.0f);
}

// The trace file's lines ---------------------------------------------------------------------------

TEST(TraceLog, HeaderAndDefaultName) {
    // The hour is padded with a blank to two places and the milliseconds to three, while minutes
    // and seconds are not padded.
    EXPECT_EQ(tracelog::FormatHeader(9, 5, 3, 7, 1234, 88), " 9:5:3:  7 => ProcessId = 1234 ThreadId = 88\n");
    EXPECT_EQ(tracelog::FormatHeader(23, 59, 58, 999, 1, 2), "23:59:58:999 => ProcessId = 1 ThreadId = 2\n");
    // Only the part after the last backslash is used, extension included, followed by the process
    // id. A path without a backslash is taken whole.
    EXPECT_EQ(tracelog::DefaultFileName(L"C:\\Program Files\\Dren\\Snipora\\Snipora.exe", 4242), L"Snipora.exe_4242.txt");
    EXPECT_EQ(tracelog::DefaultFileName(L"Snipora.exe", 7), L"Snipora.exe_7.txt");
}

// Composing over a cleared result ---------------------------------------------------------------------

TEST(DrawOverClear, TransparentPixelsLeaveTheClearedWhite) {
    std::vector<uint32_t> source{0x00123456, 0x80102030, 0xFF405060, 0x01000000};
    // A recognisable value that is not in the source, so a pixel that was not written can be told
    // from one that was.
    std::vector<uint32_t> result(4, 0xDEADBEEF);
    // The rectangle covers the upper row only. There alpha 0 becomes the clear pixel and its
    // colour is dropped, while 0x80102030 is taken over as it is, without blending. The lower row
    // must keep its old content, even though the source has an opaque pixel there.
    DrawOverClear(PixelView{result.data(), 2, 2, 2}, PixelView{source.data(), 2, 2, 2}, ClipRect{0, 0, 2, 1});
    EXPECT_EQ(result, (std::vector<uint32_t>{kClearPixel, 0x80102030, 0xDEADBEEF, 0xDEADBEEF}));
}
