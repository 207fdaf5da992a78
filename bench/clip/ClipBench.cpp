// Times the clip's expensive steps on the real screen under Wine: capture and overlay, a
// full-screen ellipse composition, a 2000-point free-form punch and one rectangle-drag
// repaint. Prints the median of several runs of each, in milliseconds.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "framework/GdiScopes.h"
#include "snipora/capture/ClipMgr.h"

namespace {

double MedianMs(int runs, const std::function<void()>& setup, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        setup();
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int wmain() {
    GdiplusSession gdiplus;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    WindowDc screenDc(nullptr);
    CClipMgr clip;
    const int runs = 7;
    auto nothing = [] {};

    const double prepare = MedianMs(runs, [&] { clip.Reset(); }, [&] { clip.Prepare(); });
    const double overlay = MedianMs(runs, nothing, [&] { clip.BuildOverlay(screenDc.get()); });

    const double ellipse = MedianMs(
        runs,
        [&] {
            clip.BuildOverlay(screenDc.get());
            clip.SetClipType(1);
            clip.Strategy()->OnButtonDown(0, 0);
            clip.Track(w, h);
            clip.Strategy()->OnButtonUp(w, h);
        },
        [&] { clip.ComposeClip(); });

    const double punch = MedianMs(
        runs,
        [&] {
            clip.BuildOverlay(screenDc.get());
            clip.SetClipType(2);
            clip.Strategy()->OnButtonDown(w / 2, h / 2);
            for (int i = 1; i < 2000; ++i) {
                const double a = i * 0.0314159 * 2, r = (h / 2 - 10) * (0.6 + 0.4 * std::sin(a * 7));
                clip.Track(w / 2 + static_cast<int>(r * std::cos(a)), h / 2 + static_cast<int>(r * std::sin(a)));
            }
        },
        [&] { clip.Strategy()->OnButtonUp(w / 2, h / 2); });

    // One rectangle-drag repaint: two block copies through a clip path, the outline, the present.
    MemoryDc back(screenDc.get());
    UniqueBitmap backBitmap(CreateCompatibleBitmap(screenDc.get(), w, h));
    SelectedObject select(back.get(), backBitmap.get());
    Gdiplus::Pen pen(Gdiplus::Color(0xFFFF0000), 2.0f);
    int step = 0;
    const double repaint = MedianMs(31, nothing, [&] {
        const int x = 100 + step, y = 80 + step;
        ++step;
        BitBlt(back.get(), 0, 0, w, h, clip.ClearDc(), 0, 0, SRCCOPY);
        BeginPath(back.get());
        Rectangle(back.get(), 50, 40, x + 400, y + 300);
        EndPath(back.get());
        SelectClipPath(back.get(), RGN_DIFF);
        BitBlt(back.get(), 0, 0, w, h, clip.MaskedDc(), 0, 0, SRCCOPY);
        SelectClipRgn(back.get(), nullptr);
        {
            Gdiplus::Graphics graphics(back.get());
            graphics.DrawRectangle(&pen, 50, 40, x + 350, y + 260);
        }
        BitBlt(screenDc.get(), 0, 0, w, h, back.get(), 0, 0, SRCCOPY);
        GdiFlush();
    });

    std::printf("screen %dx%d, median of %d runs (ms)\n", w, h, runs);
    std::printf("  Prepare (capture + bitmaps)      %8.1f\n", prepare);
    std::printf("  BuildOverlay (mask, DCs)          %8.1f\n", overlay);
    std::printf("  ComposeClip, full-screen ellipse  %8.1f\n", ellipse);
    std::printf("  free-form punch, 2000 points      %8.1f\n", punch);
    std::printf("  rectangle-drag repaint            %8.1f\n", repaint);
    return 0;
}
