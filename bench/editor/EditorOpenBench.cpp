// Times the editor's opening as the resident program does it after a drag: from the moment the
// clip window has ended (a captured screen and a finished clip in the clip manager) to the
// editor's canvas having painted the clip, and to every window of the editor having painted
// (the first time the thread is idle). Run under wine64 on an Xvfb screen of the size to test:
//   build/win64/bench/editor_open_bench.exe [runs] [shape] [--trace [ms]]
// shape 0 is a rectangle, 1 an ellipse, both half the screen's width and height. --trace lists,
// for finding the slow step, every message the editor's thread took from its queue before the
// canvas painted, and every sent message whose handling took `ms` (default 2) or more.
// scripts/bench-editor runs it at 1920x1080 and 3840x2160.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "bench/BenchTiming.h"
#include "controls/PngResource.h"
#include "framework/GdiScopes.h"
#include "snipora/capture/ClipMgr.h"
#include "snipora/editor/PicEditDialog.h"
#include "ImageIds.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;
using bench::Pump;

struct Run {
    CPicEditDialog* editor = nullptr;
    Clock::time_point start, canvasPainted, idle;
    bool paintTaken = false, painted = false, done = false;
};
Run g_run;
bool g_trace = false;
double g_traceMs = 2;

void PrintMessage(const char* what, UINT message, HWND hwnd, double ms, int depth) {
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    std::printf("%*s%s 0x%04x %ls %p at %.1f ms", depth * 2 + 2, "", what, message, cls, static_cast<void*>(hwnd),
                Ms(g_run.start, Clock::now()));
    if (ms >= 0)
        std::printf(", took %.1f ms", ms);
    std::printf("\n");
}

// Dispatched messages pass no call hook, so the canvas's first WM_PAINT is seen when the loop
// takes it, and counts as done when the loop takes the next message (a timer is always due).
LRESULT CALLBACK OnGetMessage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* m = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && !g_run.painted && g_run.editor) {
        if (g_trace)
            PrintMessage("took", m->message, m->hwnd, -1, 0);
        if (g_run.paintTaken) {
            g_run.canvasPainted = Clock::now();
            g_run.painted = true;
        } else if (m->message == WM_PAINT && g_run.editor->hwnd() && m->hwnd == g_run.editor->Canvas().hwnd()) {
            g_run.paintTaken = true;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Sent messages, timed from the call hook to the return hook (nested ones indented).
struct Sent {
    UINT message;
    HWND hwnd;
    Clock::time_point at;
};
std::vector<Sent> g_sent;
LRESULT CALLBACK BeforeSent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && g_trace && g_run.editor && !g_run.painted) {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
        g_sent.push_back({m->message, m->hwnd, Clock::now()});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
LRESULT CALLBACK AfterSent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && g_trace && !g_sent.empty()) {
        const Sent s = g_sent.back();
        g_sent.pop_back();
        const double ms = Ms(s.at, Clock::now());
        if (ms >= g_traceMs)
            PrintMessage("sent", s.message, s.hwnd, ms, static_cast<int>(g_sent.size()) + 1);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Timers come after every pending paint: the first one handled once the canvas has painted
// and no paint is left marks the editor as completely drawn.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    if (g_run.done)
        return;
    if (Ms(g_run.start, Clock::now()) > 10000) {  // never painted: give up on this run
        KillTimer(nullptr, id);
        g_run.editor->EndDialog(CPicEditDialog::kResultClosed);
        return;
    }
    if (!g_run.painted || (GetQueueStatus(QS_PAINT) & (QS_PAINT << 16)))
        return;
    g_run.idle = Clock::now();
    g_run.done = true;
    KillTimer(nullptr, id);
    g_run.editor->EndDialog(CPicEditDialog::kResultClosed);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
    const int shape = argc > 2 ? _wtoi(argv[2]) : 0;
    g_trace = argc > 3 && std::wcscmp(argv[3], L"--trace") == 0;
    if (g_trace && argc > 4)
        g_traceMs = _wtof(argv[4]);
    GdiplusSession gdiplus;
    // The resident program has shown the tool window's images before any editor opens: the
    // PNG decoder is loaded by then.
    pngres::Load(IDP_ZOOM_IN);

    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    const RECT clip{w / 4, h / 4, w * 3 / 4, h * 3 / 4};
    const DWORD thread = GetCurrentThreadId();
    HHOOK taken = SetWindowsHookExW(WH_GETMESSAGE, OnGetMessage, nullptr, thread);
    HHOOK before = SetWindowsHookExW(WH_CALLWNDPROC, BeforeSent, nullptr, thread);
    HHOOK after = SetWindowsHookExW(WH_CALLWNDPROCRET, AfterSent, nullptr, thread);
    CClipMgr clipMgr;
    std::vector<double> toCanvas, toIdle;
    for (int i = 0; i < runs; ++i) {
        // What the clip window leaves behind: the captured screen, its overlay and the clip.
        clipMgr.Reset();
        clipMgr.Prepare();
        {
            WindowDc screen(nullptr);
            clipMgr.BuildOverlay(screen.get());
        }
        clipMgr.SetClipType(shape == 1 ? ClipShape::Ellipse : ClipShape::Rectangle);
        clipMgr.Strategy()->OnButtonDown(clip.left, clip.top);
        clipMgr.Track(clip.right, clip.bottom);
        clipMgr.Strategy()->OnButtonUp(clip.right, clip.bottom);
        Pump(300);

        g_run = Run{};
        g_sent.clear();
        g_run.start = Clock::now();
        {
            CPicEditDialog editor;
            g_run.editor = &editor;
            editor.SetClipManager(&clipMgr);
            SetTimer(nullptr, 0, USER_TIMER_MINIMUM, OnTimer);
            editor.DoModal(nullptr);
            g_run.editor = nullptr;
        }
        if (!g_run.done) {
            std::printf("run %d: the editor did not finish painting (canvas painted: %s)\n", i + 1,
                        g_run.painted ? "yes" : "no");
            continue;
        }
        toCanvas.push_back(Ms(g_run.start, g_run.canvasPainted));
        toIdle.push_back(Ms(g_run.start, g_run.idle));
        std::printf("run %d: canvas painted %.1f ms, editor painted %.1f ms\n", i + 1, toCanvas.back(),
                    toIdle.back());
        Pump(300);
    }
    UnhookWindowsHookEx(taken);
    UnhookWindowsHookEx(before);
    UnhookWindowsHookEx(after);
    if (toIdle.empty())
        return 1;
    // The first open of a process pays for loading what every later one finds ready.
    std::printf("screen %dx%d, %s clip %ldx%ld: first open %.1f ms to the canvas painted, %.1f ms to the editor "
                "painted; median of %zu: %.1f ms and %.1f ms\n",
                w, h, shape == 1 ? "ellipse" : "rectangle", clip.right - clip.left, clip.bottom - clip.top,
                toCanvas.front(), toIdle.front(), toIdle.size(), Median(toCanvas), Median(toIdle));
    return 0;
}
