#include <gtest/gtest.h>

#include <tuple>

#include "framework/DibSurface.h"

namespace {

TEST(DibSurface, GdiGdiplusAndPixelsShareOneImage) {
    GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.ok());
    DibSurface surface;
    ASSERT_TRUE(surface.Create(40, 30));
    ASSERT_NE(surface.Bitmap(), nullptr);
    const PixelView view = surface.View();
    ASSERT_EQ(view.width, 40);
    ASSERT_EQ(view.height, 30);

    // GDI draws, the pixels show it (top-down: row 0 is the top row).
    HDC dc = surface.Dc();
    ASSERT_NE(dc, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT top{0, 0, 40, 1};
    FillRect(dc, &top, red);
    DeleteObject(red);
    GdiFlush();
    EXPECT_EQ(view.at(5, 0) & 0x00FFFFFFu, 0x00FF0000u);
    EXPECT_EQ(view.at(5, 29) & 0x00FFFFFFu, 0u);

    // Pixels written directly, GDI+ reads them.
    view.at(7, 20) = 0xFF00FF00u;
    Gdiplus::Color colour;
    ASSERT_EQ(surface.Bitmap()->GetPixel(7, 20, &colour), Gdiplus::Ok);
    EXPECT_EQ(colour.GetValue(), 0xFF00FF00u);

    // Reset deselects the section from its DC before deleting both: nothing is left behind.
    HBITMAP dib = surface.Dib();
    surface.Reset();
    EXPECT_FALSE(surface);
    EXPECT_EQ(GetObjectType(dib), 0u) << "the section is deleted";
    EXPECT_EQ(GetObjectType(dc), 0u) << "the DC is deleted";
}

// A surface asked for again at the same size and view keeps its pixels and DC (the clip writes
// over them for the next screen); any other size or view makes a new one.
TEST(DibSurface, CreateOrKeepKeepsOnlyWhatFits) {
    GdiplusSession gdiplus;
    DibSurface surface;
    ASSERT_TRUE(surface.CreateOrKeep(16, 8, DibSurface::GdiplusView::Rgb));
    HDC dc = surface.Dc();
    const HBITMAP dib = surface.Dib();
    surface.View().at(3, 2) = 0xFF123456u;
    ASSERT_TRUE(surface.CreateOrKeep(16, 8, DibSurface::GdiplusView::Rgb));
    EXPECT_EQ(surface.Dib(), dib);
    EXPECT_EQ(surface.Dc(), dc);
    EXPECT_EQ(surface.View().at(3, 2), 0xFF123456u);
    ASSERT_NE(surface.Bitmap(), nullptr);
    EXPECT_EQ(surface.Bitmap()->GetPixelFormat(), PixelFormat32bppRGB);

    for (auto [w, h, view] :
         {std::tuple{16, 9, DibSurface::GdiplusView::Rgb}, std::tuple{15, 9, DibSurface::GdiplusView::Rgb},
          std::tuple{15, 9, DibSurface::GdiplusView::Argb}}) {
        ASSERT_TRUE(surface.CreateOrKeep(w, h, view));
        EXPECT_EQ(surface.Width(), w);
        EXPECT_EQ(surface.Height(), h);
        EXPECT_EQ(surface.View().at(3, 2), 0u) << "a new surface starts cleared";
        EXPECT_EQ(surface.Bitmap()->GetPixelFormat(),
                  view == DibSurface::GdiplusView::Rgb ? PixelFormat32bppRGB : PixelFormat32bppARGB);
    }
    EXPECT_FALSE(surface.CreateOrKeep(0, 9)) << "a size it cannot hold still fails";
    EXPECT_FALSE(surface);
}

// The editor keeps its canvas's back buffer for the next canvas without the GDI+ bitmap, which
// must not outlive its session: asked for again at the same size and view, it comes back over
// the same pixels and draws there, in a new session; handed over by Swap, it moves whole.
TEST(DibSurface, DroppedGdiplusBitmapComesBackOverTheSamePixels) {
    DibSurface surface;
    HBITMAP dib = nullptr;
    HDC dc = nullptr;
    {
        GdiplusSession first;
        ASSERT_TRUE(surface.CreateOrKeep(16, 8, DibSurface::GdiplusView::Rgb));
        dib = surface.Dib();
        dc = surface.Dc();
        surface.View().at(3, 2) = 0xFF123456u;
        surface.DropGdiplusView();
        EXPECT_EQ(surface.Bitmap(), nullptr);
        EXPECT_TRUE(surface) << "the pixels, the DIB and its DC stay";
    }
    GdiplusSession second;
    ASSERT_TRUE(surface.CreateOrKeep(16, 8, DibSurface::GdiplusView::Rgb));
    EXPECT_EQ(surface.Dib(), dib);
    EXPECT_EQ(surface.Dc(), dc);
    ASSERT_NE(surface.Bitmap(), nullptr);
    EXPECT_EQ(surface.Bitmap()->GetPixelFormat(), PixelFormat32bppRGB);
    Gdiplus::Color colour;
    ASSERT_EQ(surface.Bitmap()->GetPixel(3, 2, &colour), Gdiplus::Ok);
    EXPECT_EQ(colour.GetValue(), 0xFF123456u);
    {
        Gdiplus::Graphics graphics(surface.Bitmap());
        Gdiplus::SolidBrush green(Gdiplus::Color(255, 0, 255, 0));
        ASSERT_EQ(graphics.FillRectangle(&green, 10, 5, 2, 2), Gdiplus::Ok);
    }
    EXPECT_EQ(surface.View().at(11, 6) & 0x00FFFFFFu, 0x0000FF00u) << "GDI+ draws into the kept pixels";

    DibSurface other;
    other.Swap(surface);
    EXPECT_FALSE(surface);
    EXPECT_EQ(surface.Bitmap(), nullptr);
    EXPECT_EQ(other.Dib(), dib);
    EXPECT_EQ(other.Dc(), dc);
    EXPECT_EQ(other.View().at(3, 2), 0xFF123456u);
    other.Reset();
    EXPECT_EQ(GetObjectType(dib), 0u);
}

TEST(DibSurface, RefusesSizesItCannotHold) {
    GdiplusSession gdiplus;
    DibSurface surface;
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-5, 5}, std::pair{1 << 15, 1 << 14}}) {
        EXPECT_FALSE(surface.Create(w, h)) << w << "x" << h;
        EXPECT_FALSE(surface);
        EXPECT_EQ(surface.View().pixels, nullptr);
    }
    EXPECT_TRUE(surface.Create(1, 1, DibSurface::GdiplusView::None));
    EXPECT_EQ(surface.Bitmap(), nullptr);
}

}  // namespace
