// The clip manager on the real screen: capture, mask and the composed clip of every simple
// shape, checked against the known picture the test puts on the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "base/ClipGeometry.h"
#include "ClipOverKnownScreen.h"
#include "GdiHandleHog.h"
#include "KnownScreen.h"
#include "TestSupport.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "framework/GdiScopes.h"
#include "framework/LockedBits.h"
#include "snipora/capture/ClipMgr.h"

namespace {

uint32_t PixelAt(Gdiplus::Bitmap* bitmap, int x, int y) {
    Gdiplus::Color c;
    bitmap->GetPixel(x, y, &c);
    return c.GetValue();
}

class ClipMgrTest : public ClipOverKnownScreen {
protected:
    // A drag as the clip window performs it: down, moves, then Track and up at the release.
    void Drag(ClipShape type, std::initializer_list<POINT> points) {
        clip_.SetClipType(type);
        auto it = points.begin();
        clip_.Strategy()->OnButtonDown(it->x, it->y);
        POINT last = *it;
        for (++it; it != points.end(); ++it) {
            if (type == ClipShape::FreeForm)
                clip_.Track(it->x, it->y);
            last = *it;
        }
        clip_.Track(last.x, last.y);
        clip_.Strategy()->OnButtonUp(last.x, last.y);
    }
};

TEST_F(ClipMgrTest, CaptureEqualsThePrimaryScreenPixelForPixel) {
    Gdiplus::Bitmap* shot = clip_.Screenshot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(static_cast<int>(shot->GetWidth()), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(static_cast<int>(shot->GetHeight()), GetSystemMetrics(SM_CYSCREEN));
    LockedBits bits(shot, Gdiplus::ImageLockModeRead);
    ASSERT_TRUE(bits);
    int mismatches = 0;
    for (int y = 0; y < bits.view().height; ++y)
        for (int x = 0; x < bits.view().width; ++x)
            mismatches += bits.view().at(x, y) != KnownScreen::Expected(x, y);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(ClipMgrTest, MaskedImageIsTheScreenBlendedWithTheDefaultMask) {
    EXPECT_EQ(clip_.MaskColor(), 0xA0FFFFFFu);
    LockedBits masked(clip_.MaskedImage(), Gdiplus::ImageLockModeRead);
    ASSERT_TRUE(masked);
    int worst = 0;
    for (int y = 0; y < masked.view().height; y += 7) {
        for (int x = 0; x < masked.view().width; x += 5) {
            const uint32_t got = masked.view().at(x, y), src = KnownScreen::Expected(x, y);
            ASSERT_EQ(got >> 24, 0xFFu);
            for (int shift : {0, 8, 16}) {
                const double expected = ((src >> shift) & 0xFF) * (95.0 / 255.0) + 255.0 * (160.0 / 255.0);
                worst = std::max(worst, static_cast<int>(std::lround(std::fabs(((got >> shift) & 0xFF) - expected))));
            }
        }
    }
    EXPECT_LE(worst, 1);
    // The clip window paints from the two memory DCs: the plain and the masked screen.
    EXPECT_EQ(GetPixel(clip_.ClearDc(), 123, 45) & 0xFFFFFF,
              [] { uint32_t c = KnownScreen::Expected(123, 45); return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }());
}

TEST_F(ClipMgrTest, RectangleComposesExactlyTheScreenRegion) {
    Drag(ClipShape::Rectangle, {{300, 200}, {250, 120}, {100, 50}});
    // The preview of the release: the screen itself inside, the masked screen outside.
    for (POINT p : {POINT{100, 50}, POINT{299, 199}})
        EXPECT_EQ(PixelAt(clip_.WorkImage(), p.x, p.y), KnownScreen::Expected(p.x, p.y));
    for (POINT p : {POINT{99, 50}, POINT{300, 199}})
        EXPECT_EQ(PixelAt(clip_.WorkImage(), p.x, p.y), PixelAt(clip_.MaskedImage(), p.x, p.y));
    const RECT r = clip_.Strategy()->GetClipRect();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 200);
    ASSERT_TRUE(clip_.Strategy()->IsClipReady());
    clip_.ComposeClip();
    Gdiplus::Bitmap* result = clip_.ResultImage();
    for (POINT p : {POINT{100, 50}, POINT{299, 199}, POINT{180, 77}})
        EXPECT_EQ(PixelAt(result, p.x, p.y), KnownScreen::Expected(p.x, p.y));
    for (POINT p : {POINT{99, 50}, POINT{300, 100}, POINT{150, 200}, POINT{0, 0}})
        EXPECT_EQ(PixelAt(result, p.x, p.y), 0x00FFFFFFu) << p.x << "," << p.y;
}

TEST_F(ClipMgrTest, EllipseLeavesItsCornersTransparent) {
    Drag(ClipShape::Ellipse, {{100, 100}, {400, 300}});
    clip_.ComposeClip();
    Gdiplus::Bitmap* result = clip_.ResultImage();
    EXPECT_EQ(PixelAt(result, 250, 200), KnownScreen::Expected(250, 200));  // centre
    EXPECT_EQ(PixelAt(result, 105, 200), KnownScreen::Expected(105, 200));  // near the left apex
    for (POINT p : {POINT{101, 101}, POINT{398, 101}, POINT{101, 298}, POINT{398, 298}})
        EXPECT_EQ(PixelAt(result, p.x, p.y), 0x00FFFFFFu) << "corner " << p.x << "," << p.y;
}

TEST_F(ClipMgrTest, SelfCrossingFreeFormLeavesTheDoublyCoveredPartOut) {
    // A five-pointed star drawn in one stroke: its inner pentagon is covered twice.
    const int cx = 400, cy = 300, radius = 150;
    std::vector<POINT> star;
    for (int i = 0; i <= 5; ++i) {
        const double a = -3.14159265358979323846 / 2 + i * 4 * 3.14159265358979323846 / 5;
        star.push_back(POINT{cx + static_cast<int>(std::lround(radius * std::cos(a))),
                             cy + static_cast<int>(std::lround(radius * std::sin(a)))});
    }
    clip_.SetClipType(ClipShape::FreeForm);
    clip_.Strategy()->OnButtonDown(star[0].x, star[0].y);
    for (size_t i = 1; i < star.size(); ++i)
        clip_.Track(star[i].x, star[i].y);
    clip_.Track(star.back().x, star.back().y);
    clip_.Strategy()->OnButtonUp(star.back().x, star.back().y);
    ASSERT_TRUE(clip_.Strategy()->IsClipReady());
    clip_.ComposeClip();
    Gdiplus::Bitmap* result = clip_.ResultImage();
    EXPECT_EQ(PixelAt(result, cx, cy), 0x00FFFFFFu) << "the centre is covered twice";
    EXPECT_EQ(PixelAt(result, cx, cy - 120), KnownScreen::Expected(cx, cy - 120)) << "inside the top point";
    EXPECT_EQ(PixelAt(result, cx - 140, cy + 130), 0x00FFFFFFu) << "between two points";
}

TEST_F(ClipMgrTest, OpaqueWhiteMaskComposesTheWholeRectangle) {
    CRegistryMgr registry;
    ASSERT_TRUE(registry.CreateKey(regnames::kColor));
    ASSERT_TRUE(registry.SetDWORD(regnames::kColor, regnames::kMaskAlpha, 255));
    ASSERT_TRUE(registry.SetDWORD(regnames::kColor, regnames::kMask, 0xFFFFFF));
    WindowDc dc(screen_->hwnd());
    clip_.BuildOverlay(dc.get());
    EXPECT_EQ(clip_.MaskColor(), 0xFFFFFFFFu);
    Drag(ClipShape::Ellipse, {{100, 100}, {300, 200}});
    clip_.ComposeClip();
    EXPECT_EQ(PixelAt(clip_.ResultImage(), 101, 101), KnownScreen::Expected(101, 101));
    EXPECT_EQ(PixelAt(clip_.ResultImage(), 299, 199), KnownScreen::Expected(299, 199));
    // The memory is process-wide: put the default back for the other tests.
    registry.SetDWORD(regnames::kColor, regnames::kMaskAlpha, 160);
    clip_.LoadMaskColor();
}

// "MaskAlpha" 0 with a white mask: the mask shows nothing, and still only the ellipse is cut.
TEST_F(ClipMgrTest, InvisibleWhiteMaskComposesOnlyTheEllipse) {
    CRegistryMgr registry;
    ASSERT_TRUE(registry.CreateKey(regnames::kColor));
    ASSERT_TRUE(registry.SetDWORD(regnames::kColor, regnames::kMaskAlpha, 0));
    ASSERT_TRUE(registry.SetDWORD(regnames::kColor, regnames::kMask, 0xFFFFFF));
    WindowDc dc(screen_->hwnd());
    clip_.BuildOverlay(dc.get());
    for (POINT p : {POINT{5, 5}, POINT{640, 360}})
        EXPECT_EQ(PixelAt(clip_.MaskedImage(), p.x, p.y), KnownScreen::Expected(p.x, p.y)) << "invisible mask";
    for (ClipShape shape : {ClipShape::Ellipse, ClipShape::FreeForm}) {
        SCOPED_TRACE(ClipShapeValue(shape));
        clip_.BuildOverlay(dc.get());
        if (shape == ClipShape::Ellipse)
            Drag(shape, {{100, 100}, {400, 300}});
        else
            Drag(shape, {{100, 100}, {400, 100}, {250, 300}, {100, 100}});  // a triangle
        clip_.ComposeClip();
        Gdiplus::Bitmap* result = clip_.ResultImage();
        EXPECT_EQ(PixelAt(result, 250, 170), KnownScreen::Expected(250, 170)) << "inside";
        EXPECT_EQ(PixelAt(result, 102, 298), 0x00FFFFFFu) << "bottom-left corner of the rectangle";
        EXPECT_EQ(PixelAt(result, 397, 297), 0x00FFFFFFu) << "bottom-right corner of the rectangle";
    }
    // The memory is process-wide: put the default back for the other tests.
    registry.SetDWORD(regnames::kColor, regnames::kMaskAlpha, 160);
    clip_.LoadMaskColor();
}

TEST_F(ClipMgrTest, SetClipRectLeavesNoTraceOfTheEarlierEllipse) {
    Drag(ClipShape::Ellipse, {{100, 100}, {300, 300}});
    clip_.Strategy()->SaveRect();
    clip_.SetClipRect(RECT{500, 100, 700, 300});
    EXPECT_TRUE(clip_.Strategy()->HasChanged());
    clip_.ComposeClip();
    Gdiplus::Bitmap* result = clip_.ResultImage();
    EXPECT_EQ(PixelAt(result, 600, 200), KnownScreen::Expected(600, 200));
    EXPECT_EQ(PixelAt(result, 200, 200), 0x00FFFFFFu) << "the old ellipse is gone";
    EXPECT_EQ(PixelAt(result, 502, 102), 0x00FFFFFFu) << "corner of the new ellipse";

    // The rectangle shape takes the new rectangle for its result at once.
    Drag(ClipShape::Rectangle, {{10, 10}, {50, 50}});
    clip_.SetClipRect(RECT{60, 70, 90, 100});
    EXPECT_EQ(PixelAt(clip_.ResultImage(), 75, 85), KnownScreen::Expected(75, 85));
    EXPECT_EQ(PixelAt(clip_.ResultImage(), 20, 20), 0x00FFFFFFu);
}

TEST_F(ClipMgrTest, ClicksWithoutMovementAreNeverReady) {
    for (ClipShape type : {ClipShape::Rectangle, ClipShape::Ellipse, ClipShape::FreeForm}) {
        Drag(type, {{200, 200}, {200, 200}});
        EXPECT_FALSE(clip_.Strategy()->IsClipReady()) << "shape " << ClipShapeValue(type);
    }
}

TEST_F(ClipMgrTest, ResetTwiceThenPrepareCapturesAfresh) {
    clip_.Reset();
    clip_.Reset();
    EXPECT_EQ(clip_.Screenshot(), nullptr);
    for (Gdiplus::Bitmap* image : {clip_.Mask(), clip_.MaskedImage(), clip_.WorkImage(), clip_.ResultImage()})
        EXPECT_EQ(image, nullptr);
    EXPECT_EQ(clip_.ClearDc(), nullptr);
    EXPECT_EQ(clip_.MaskedDc(), nullptr);
    EXPECT_EQ(clip_.Strategy(), nullptr);
    // The screen changes between the two captures: the new one must show the change.
    screen_->SetInverted(true);
    ASSERT_TRUE(clip_.Prepare());
    {
        LockedBits bits(clip_.Screenshot(), Gdiplus::ImageLockModeRead);
        ASSERT_TRUE(bits);
        int stale = 0;
        for (int y = 0; y < bits.view().height; y += 3)
            for (int x = 0; x < bits.view().width; x += 3)
                stale += bits.view().at(x, y) != KnownScreen::Expected(x, y, true);
        EXPECT_EQ(stale, 0) << "pixels of the earlier screen";
    }
    // What is built from it follows: a clip of the new capture shows the new screen.
    WindowDc dc(screen_->hwnd());
    clip_.BuildOverlay(dc.get());
    Drag(ClipShape::Rectangle, {{100, 50}, {300, 200}});
    ASSERT_TRUE(clip_.Strategy()->IsClipReady());
    clip_.ComposeClip();
    for (POINT p : {POINT{100, 50}, POINT{299, 199}, POINT{180, 77}})
        EXPECT_EQ(PixelAt(clip_.ResultImage(), p.x, p.y), KnownScreen::Expected(p.x, p.y, true)) << p.x << "," << p.y;
}

// A process out of GDI handles (its quota reached): with every number of free handles below
// what a clip needs, Prepare says no and keeps nothing; once it says yes, every image and DC
// the clip window and the shapes use exists. A yes with an image missing would show a black
// screen and cut from missing pixels.
TEST_F(ClipMgrTest, PrepareSaysYesOnlyWithEverythingAClipNeeds) {
    CClipMgr clip;  // a new one: the fixture's keeps its images' memory for the next clip
    HWND desktop = GetDesktopWindow();
    ReleaseDC(desktop, GetDC(desktop));  // the system's DC cache holds its DC from now on
    auto hog = std::make_unique<GdiHandleHog>();
    ASSERT_GT(hog->Held(), 0u);
    ASSERT_EQ(GdiHandleHog::FreeHandles(), 0);
    int free = 0;
    bool prepared = false;
    for (; free <= 40 && !prepared; ++free) {
        SCOPED_TRACE(free);
        prepared = clip.Prepare();
        if (prepared)
            break;
        EXPECT_EQ(clip.Screenshot(), nullptr);
        EXPECT_EQ(clip.Width(), 0);
        for (Gdiplus::Bitmap* image : {clip.Mask(), clip.MaskedImage(), clip.WorkImage(), clip.ResultImage()})
            EXPECT_EQ(image, nullptr);
        EXPECT_EQ(GdiHandleHog::FreeHandles(), free) << "a failed Prepare keeps no GDI object";
        hog->GiveBack();
    }
    ASSERT_TRUE(prepared) << "no clip with " << free << " free handles";
    EXPECT_GT(free, 0);
    for (Gdiplus::Bitmap* image :
         {clip.Screenshot(), clip.Mask(), clip.MaskedImage(), clip.WorkImage(), clip.ResultImage()}) {
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(static_cast<int>(image->GetWidth()), GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(static_cast<int>(image->GetHeight()), GetSystemMetrics(SM_CYSCREEN));
    }
    hog.reset();
    WindowDc dc(screen_->hwnd());
    clip.BuildOverlay(dc.get());
    EXPECT_NE(clip.ClearDc(), nullptr);
    EXPECT_NE(clip.MaskedDc(), nullptr);
}

}  // namespace
