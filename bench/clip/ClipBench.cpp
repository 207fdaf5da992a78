// Times the clip's expensive steps on the real screen under Wine: capture and overlay, a
// full-screen ellipse composition, a 2000-point free-form punch and one rectangle-drag
// repaint. Prints the median of several runs of each, in milliseconds.
//
// --launch: a start request to a resident Snipora until the masked screen shows, beside the
// platform's screen read alone (BitBlt from the desktop DC, timed in this process between the
// runs): the difference is Snipora's own work plus the first paint of its full-screen window.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "common/ScreenCapture.h"
#include "common/SessionHelpers.h"
#include "framework/GdiScopes.h"
#include "snipora/capture/ClipMgr.h"

namespace {

using bench::MedianMs;

BOOL CALLBACK FindClipWindow(HWND hwnd, LPARAM found) {
    if (!GetPropW(hwnd, L"Snipora_ClipWindow"))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

// Time from a start request to the masked screen on the display, with a resident Snipora:
// the request is posted to its waiting clip window and the screen is polled at one point until
// that point shows the masked colour.
int BenchLaunch(const wchar_t* snipora) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = CreateSolidBrush(RGB(128, 128, 128));
    wc.lpszClassName = L"ClipBenchBackground";
    RegisterClassW(&wc);
    HWND background = CreateWindowExW(WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP, 0, 0, w, h, nullptr, nullptr,
                                      wc.hInstance, nullptr);
    SetWindowPos(background, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    auto pump = [](DWORD ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        MSG msg;
        while (std::chrono::steady_clock::now() < end) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            Sleep(5);
        }
    };
    auto findClip = []() -> HWND {
        HWND found = nullptr;
        EnumWindows(FindClipWindow, reinterpret_cast<LPARAM>(&found));
        return found;
    };
    pump(300);

    std::wstring commandLine = L"\"" + std::wstring(snipora) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(snipora, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("cannot start %ls\n", snipora);
        return 1;
    }
    HWND clip = nullptr;
    for (int i = 0; i < 300 && !(clip = findClip()); ++i)
        pump(50);
    if (!clip) {
        std::printf("no clip window\n");
        return 1;
    }
    pump(1500);
    PostMessageW(clip, WM_CLOSE, 0, 0);  // back to the hidden wait
    pump(800);

    HDC screen = GetDC(nullptr);
    const int px = 7, py = 7;
    std::vector<double> times, screenReads;
    DibSurface shot;
    CapturePrimaryScreen(shot);  // its memory is in place for the timed reads
    for (int run = 0; run < 7; ++run) {
        clip = findClip();
        const COLORREF before = GetPixel(screen, px, py);
        const auto start = std::chrono::steady_clock::now();
        PostMessageW(clip, WM_USER + 13, 0x100, 0xA8);
        double elapsed = -1;
        while (true) {
            const COLORREF now = GetPixel(screen, px, py);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (now != before && GetRValue(now) > 150) {
                elapsed = ms;
                break;
            }
            if (ms > 5000)
                break;
            // A poll is a screen read of its own: back to back they would take the CPU and the
            // display from the program being timed.
            Sleep(1);
        }
        times.push_back(elapsed);
        pump(500);
        PostMessageW(findClip(), WM_CLOSE, 0, 0);
        pump(800);
        const auto readStart = std::chrono::steady_clock::now();
        CapturePrimaryScreen(shot);
        screenReads.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - readStart).count());
    }
    ReleaseDC(nullptr, screen);
    std::sort(times.begin(), times.end());
    std::sort(screenReads.begin(), screenReads.end());
    const double total = times[times.size() / 2], read = screenReads[screenReads.size() / 2];
    std::printf("screen %dx%d: start request to masked screen shown, median of %zu: %.1f ms (min %.1f, max %.1f)\n", w,
                h, times.size(), total, times.front(), times.back());
    std::printf("  the platform's screen read alone, median: %.1f ms (min %.1f, max %.1f)\n", read, screenReads.front(),
                screenReads.back());
    std::printf("  the rest (Snipora's own work and its window's first paint): %.1f ms\n", total - read);
    std::wstring halt = L"\"" + std::wstring(snipora) + L"\" /Halt";
    PROCESS_INFORMATION hp{};
    CreateProcessW(snipora, halt.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &hp);
    WaitForSingleObject(pi.hProcess, 10000);
    DestroyWindow(background);
    return 0;
}

// Time from starting Snipora to its resident clip window existing (the waiting state is
// reached right after), and to the first clip's window shown.
int BenchStartup(const wchar_t* snipora) {
    std::vector<double> toWindow, toShown;
    for (int run = 0; run < 5; ++run) {
        std::wstring commandLine = L"\"" + std::wstring(snipora) + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        const auto start = std::chrono::steady_clock::now();
        if (!CreateProcessW(snipora, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return 1;
        HWND clip = nullptr;
        double window = -1, shown = -1;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (!clip) {
                EnumWindows(FindClipWindow, reinterpret_cast<LPARAM>(&clip));
                if (clip)
                    window = ms;
            }
            if (clip && IsWindowVisible(clip)) {
                shown = ms;
                break;
            }
            Sleep(2);
        }
        toWindow.push_back(window);
        toShown.push_back(shown);
        std::wstring halt = L"\"" + std::wstring(snipora) + L"\" /Halt";
        PROCESS_INFORMATION hp{};
        CreateProcessW(snipora, halt.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &hp);
        WaitForSingleObject(pi.hProcess, 10000);
        WaitForSingleObject(hp.hProcess, 10000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        CloseHandle(hp.hProcess);
        CloseHandle(hp.hThread);
    }
    std::sort(toWindow.begin(), toWindow.end());
    std::sort(toShown.begin(), toShown.end());
    std::printf("start to resident clip window: median %.1f ms (min %.1f, max %.1f); to the first clip shown: median %.1f ms\n",
                toWindow[2], toWindow.front(), toWindow.back(), toShown[2]);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 2 && std::wstring(argv[1]) == L"--startup")
        return BenchStartup(argv[2]);
    if (argc > 2 && std::wstring(argv[1]) == L"--launch")
        return BenchLaunch(argv[2]);

    GdiplusSession gdiplus;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    WindowDc screenDc(nullptr);
    CClipMgr clip;
    const int runs = 7;
    auto nothing = [] {};

    // The screen read varies by tens of ms from one call to the next: Prepare's own part is the
    // median of (Prepare - a screen read just before it) over many pairs.
    DibSurface shot;
    std::vector<double> reads, prepares, ownParts;
    clip.Prepare();
    for (int i = 0; i < 3 * runs; ++i) {
        reads.push_back(MedianMs(1, nothing, [&] { CapturePrimaryScreen(shot); }));
        prepares.push_back(MedianMs(
            1, [&] { clip.Reset(); }, [&] { clip.Prepare(); }));
        ownParts.push_back(prepares.back() - reads.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double screenRead = median(reads), prepare = median(prepares), prepareOwn = median(ownParts);
    const double overlay = MedianMs(runs, nothing, [&] { clip.BuildOverlay(screenDc.get()); });
    // The rest of the start path that is the clip's own: the video-program check (one walk of
    // the process list) and the clip window's back buffer drawn from the masked image.
    const wchar_t* const videoPrograms[] = {L"drentv", L"drenvideo", L"drendvd", L"drenbdplayer", L"drenmediacast"};
    const double videoCheck = MedianMs(runs, nothing, [&] { FirstProcessInConsoleSession(videoPrograms, 5); });
    DibSurface back;
    back.Create(w, h, DibSurface::GdiplusView::None);
    const double backBuffer = MedianMs(runs, nothing, [&] {
        BitBlt(back.Dc(), 0, 0, w, h, clip.MaskedDc(), 0, 0, SRCCOPY);
        GdiFlush();
    });

    const double ellipse = MedianMs(
        runs,
        [&] {
            clip.BuildOverlay(screenDc.get());
            clip.SetClipType(ClipShape::Ellipse);
            clip.Strategy()->OnButtonDown(0, 0);
            clip.Track(w, h);
            clip.Strategy()->OnButtonUp(w, h);
        },
        [&] { clip.ComposeClip(); });

    const double punch = MedianMs(
        runs,
        [&] {
            clip.BuildOverlay(screenDc.get());
            clip.SetClipType(ClipShape::FreeForm);
            clip.Strategy()->OnButtonDown(w / 2, h / 2);
            for (int i = 1; i < 2000; ++i) {
                const double a = i * 0.0314159 * 2, r = (h / 2 - 10) * (0.6 + 0.4 * std::sin(a * 7));
                clip.Track(w / 2 + static_cast<int>(r * std::cos(a)), h / 2 + static_cast<int>(r * std::sin(a)));
            }
        },
        [&] { clip.Strategy()->OnButtonUp(w / 2, h / 2); });

    // One rectangle-drag repaint: two block copies through a clip path, the outline, the present.
    Gdiplus::Pen pen(Gdiplus::Color(0xFFFF0000), 2.0f);
    int step = 0;
    const double repaint = MedianMs(31, nothing, [&] {
        const int x = 100 + step, y = 80 + step;
        ++step;
        BitBlt(back.Dc(), 0, 0, w, h, clip.ClearDc(), 0, 0, SRCCOPY);
        BeginPath(back.Dc());
        Rectangle(back.Dc(), 50, 40, x + 400, y + 300);
        EndPath(back.Dc());
        SelectClipPath(back.Dc(), RGN_DIFF);
        BitBlt(back.Dc(), 0, 0, w, h, clip.MaskedDc(), 0, 0, SRCCOPY);
        SelectClipRgn(back.Dc(), nullptr);
        {
            Gdiplus::Graphics graphics(back.Dc());
            graphics.DrawRectangle(&pen, 50, 40, x + 350, y + 260);
        }
        BitBlt(screenDc.get(), 0, 0, w, h, back.Dc(), 0, 0, SRCCOPY);
        GdiFlush();
    });

    std::printf("screen %dx%d, median of %d runs (ms; the screen read and Prepare: of %zu)\n", w, h, runs,
                reads.size());
    std::printf("  screen read alone (BitBlt)        %8.1f\n", screenRead);
    std::printf("  Prepare (capture + bitmaps)       %8.1f\n", prepare);
    std::printf("  BuildOverlay (mask, DCs)          %8.1f\n", overlay);
    std::printf("  video-program check               %8.1f\n", videoCheck);
    std::printf("  back buffer from the masked image %8.1f\n", backBuffer);
    std::printf("  Prepare without the screen read   %8.1f (median of %zu pairs)\n", prepareOwn, ownParts.size());
    std::printf(
        "  start path, ours without the screen read (check + Prepare's own part + overlay + back buffer) %.1f\n",
        videoCheck + std::max(0.0, prepareOwn) + overlay + backBuffer);
    std::printf("  ComposeClip, full-screen ellipse  %8.1f\n", ellipse);
    std::printf("  free-form punch, 2000 points      %8.1f\n", punch);
    std::printf("  rectangle-drag repaint            %8.1f\n", repaint);
    return 0;
}
