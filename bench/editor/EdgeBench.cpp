// Times the Edge clip as the resident program runs it, on a photograph shown over the whole
// screen (captured for real): the lasso's release (the initial cut) and the editor painted with
// it; then brush strokes fed to the real canvas as mouse messages, each move timed with the
// repaint it causes (every eighth move recomputes: library, bitmap update, composition and the
// view), and Undo with its repaint. Run under wine64 on an Xvfb screen of the size to test:
//   build/win64/bench/edge_bench.exe <photograph> [runs] [lasso-width lasso-height]
// The lasso is an ellipse around the screen's centre (default 700 x 500).
// scripts/bench-edge runs it at 1920x1080 and 3840x2160.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <vector>

#include "bench/BenchTiming.h"
#include "controls/PngResource.h"
#include "framework/GdiScopes.h"
#include "snipora/capture/ClipMgr.h"
#include "snipora/editor/PicEditDialog.h"
#include "ImageIds.h"
#include "PicEditIds.h"

namespace {

using bench::Clock;
using bench::Max;
using bench::Median;
using bench::Ms;
using bench::Pump;

// The photograph stretched over the screen.
std::unique_ptr<Gdiplus::Bitmap> g_photo;
LRESULT CALLBACK PhotoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND)
        return 1;
    if (msg != WM_PAINT)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    Gdiplus::Graphics g(dc);
    g.DrawImage(g_photo.get(), Gdiplus::Rect(0, 0, r.right, r.bottom));
    EndPaint(hwnd, &ps);
    return 0;
}

struct Figures {
    std::vector<double> release, editor, plainMove, recomputeMove, releaseStroke, undo;
};
Figures g_figures;
CPicEditDialog* g_editor = nullptr;
bool g_strokesDone = false;

// Sends one mouse message to the canvas and lets it repaint what it invalidated.
double Feed(HWND canvas, UINT msg, POINT p) {
    const auto start = Clock::now();
    SendMessageW(canvas, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y));
    UpdateWindow(canvas);
    GdiFlush();
    return Ms(start, Clock::now());
}

void RunStrokes() {
    CEditChildWnd& canvas = g_editor->Canvas();
    const HWND hwnd = canvas.hwnd();
    const RECT clip = canvas.ClipRect();
    const int cy = (clip.top + clip.bottom) / 2;
    // Five strokes across the cut's left edge region, alternating the brushes; each is
    // undone once its release has told the dialog that it can be.
    for (int stroke = 0; stroke < 5; ++stroke) {
        if (stroke % 2 == 1)
            SendMessageW(g_editor->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_EDIT_REMOVE_AREA, BN_CLICKED), 0);
        else
            SendMessageW(g_editor->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_EDIT_ADD_AREA, BN_CLICKED), 0);
        Pump(50);
        const int x0 = clip.left + (clip.right - clip.left) / 5, y0 = cy - 60 + stroke * 20;
        POINT p = canvas.ImageToClient(x0, y0);
        Feed(hwnd, WM_LBUTTONDOWN, p);
        for (int i = 1; i <= 64; ++i) {
            p = canvas.ImageToClient(x0 + i * 3, y0 + (i % 5));
            const double ms = Feed(hwnd, WM_MOUSEMOVE, p);
            (i % 8 == 0 ? g_figures.recomputeMove : g_figures.plainMove).push_back(ms);
        }
        g_figures.releaseStroke.push_back(Feed(hwnd, WM_LBUTTONUP, p));
        Pump(50);  // WM_EDIT_UNDOSTATE
        const auto start = Clock::now();
        SendMessageW(g_editor->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_EDIT_UNDO, BN_CLICKED), 0);
        UpdateWindow(hwnd);
        GdiFlush();
        g_figures.undo.push_back(Ms(start, Clock::now()));
        Pump(20);
    }
}

Clock::time_point g_openStart;
void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    if (!g_editor || g_strokesDone)
        return;
    if (GetQueueStatus(QS_PAINT) & (QS_PAINT << 16))
        return;  // not painted yet
    KillTimer(nullptr, id);
    g_figures.editor.push_back(Ms(g_openStart, Clock::now()));
    Pump(200);
    RunStrokes();
    g_strokesDone = true;
    g_editor->EndDialog(CPicEditDialog::kResultClosed);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 2) {
        std::printf("usage: edge_bench <photograph> [runs] [lasso-width lasso-height]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
    GdiplusSession gdiplus;
    pngres::Load(IDP_ZOOM_IN);
    g_photo.reset(Gdiplus::Bitmap::FromFile(argv[1]));
    if (!g_photo || g_photo->GetLastStatus() != Gdiplus::Ok) {
        std::printf("cannot read the photograph %ls\n", argv[1]);
        return 2;
    }
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    const int lw = argc > 4 ? _wtoi(argv[3]) : 700, lh = argc > 4 ? _wtoi(argv[4]) : 500;

    WNDCLASSW wc{};
    wc.lpfnWndProc = PhotoProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"EdgeBenchPhoto";
    RegisterClassW(&wc);
    HWND photo = CreateWindowExW(0, wc.lpszClassName, L"photo", WS_POPUP, 0, 0, w, h, nullptr, nullptr, wc.hInstance,
                                 nullptr);
    ShowWindow(photo, SW_SHOWNORMAL);
    UpdateWindow(photo);
    Pump(500);

    // The lasso: an ellipse of points 6 pixels apart, as a pointer sends them.
    std::vector<POINT> lasso;
    const double perimeter = 3.14159265 * (lw + lh) / 2;
    const int steps = std::max(16, static_cast<int>(perimeter / 6));
    for (int i = 0; i <= steps; ++i) {
        const double a = 2 * 3.14159265358979 * i / steps;
        lasso.push_back({w / 2 + static_cast<int>(std::lround(lw / 2.0 * std::cos(a))),
                         h / 2 + static_cast<int>(std::lround(lh / 2.0 * std::sin(a)))});
    }

    CClipMgr clipMgr;
    for (int run = 0; run < runs; ++run) {
        clipMgr.Reset();
        clipMgr.Prepare();
        {
            WindowDc screen(nullptr);
            clipMgr.BuildOverlay(screen.get());
        }
        clipMgr.SetClipType(ClipShape::Edge);
        clipMgr.Strategy()->OnButtonDown(lasso.front().x, lasso.front().y);
        for (size_t i = 1; i + 1 < lasso.size(); ++i)
            clipMgr.Track(lasso[i].x, lasso[i].y);
        const auto release = Clock::now();
        clipMgr.Track(lasso.back().x, lasso.back().y);
        clipMgr.Strategy()->OnButtonUp(lasso.back().x, lasso.back().y);
        const bool ready = clipMgr.Strategy()->IsClipReady();
        g_figures.release.push_back(Ms(release, Clock::now()));
        if (!ready) {
            std::printf("run %d: no clip\n", run + 1);
            continue;
        }
        g_openStart = release;
        g_strokesDone = false;
        {
            CPicEditDialog editor;
            g_editor = &editor;
            editor.SetClipManager(&clipMgr);
            SetTimer(nullptr, 0, USER_TIMER_MINIMUM, OnTimer);
            editor.DoModal(nullptr);
            g_editor = nullptr;
        }
        std::printf("run %d: release %.1f ms, editor painted %.1f ms after the release\n", run + 1,
                    g_figures.release.back(), g_figures.editor.empty() ? 0.0 : g_figures.editor.back());
        Pump(200);
    }
    const RECT r = clipMgr.Strategy() ? clipMgr.Strategy()->GetClipRect() : RECT{};
    std::printf("screen %dx%d, lasso %dx%d (clip %ldx%ld), %d runs\n", w, h, lw, lh, r.right - r.left,
                r.bottom - r.top, runs);
    std::printf("  lasso release (track + initial cut): median %.1f ms, max %.1f ms\n", Median(g_figures.release),
                Max(g_figures.release));
    std::printf("  release -> editor painted with the cut: median %.1f ms, max %.1f ms\n", Median(g_figures.editor),
                Max(g_figures.editor));
    std::printf("  brush move, feedback only: median %.2f ms, max %.2f ms (%zu moves)\n", Median(g_figures.plainMove),
                Max(g_figures.plainMove), g_figures.plainMove.size());
    std::printf("  brush move, eighth (recompute + repaint): median %.2f ms, max %.2f ms (%zu moves)\n",
                Median(g_figures.recomputeMove), Max(g_figures.recomputeMove), g_figures.recomputeMove.size());
    std::printf("  stroke release (recompute + undo record + repaint): median %.2f ms\n",
                Median(g_figures.releaseStroke));
    std::printf("  undo + repaint: median %.2f ms, max %.2f ms\n", Median(g_figures.undo), Max(g_figures.undo));
    DestroyWindow(photo);
    return 0;
}
