#include "ScreenPixels.h"

#include "TestSupport.h"

#include <cstdlib>

#include "framework/GdiScopes.h"
#include "framework/UniqueHandle.h"
#include "controls/PngResource.h"

namespace screenpixels {
namespace {

// A top-down 32-bit DIB section and the copy of its pixels.
struct Dib {
    UniqueBitmap bitmap;
    uint32_t* bits = nullptr;
    Dib(HDC reference, int width, int height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* raw = nullptr;
        bitmap.reset(CreateDIBSection(reference, &info, DIB_RGB_COLORS, &raw, nullptr, 0));
        bits = static_cast<uint32_t*>(raw);
    }
    Pixels Read(int width, int height) const {
        GdiFlush();
        Pixels pixels{width, height, {}};
        pixels.data.resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < pixels.data.size(); ++i)
            pixels.data[i] = bits[i] & 0x00FFFFFF;
        return pixels;
    }
};

}  // namespace

Pixels CaptureScreen(const RECT& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    WindowDc screen(nullptr);
    Dib dib(screen.get(), width, height);
    MemoryDc memory(screen.get());
    SelectedObject selected(memory.get(), dib.bitmap.get());
    BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY);
    return dib.Read(width, height);
}

Pixels CaptureClient(HWND hwnd) {
    UpdateWindow(hwnd);
    Pump(150);
    RECT client{};
    GetClientRect(hwnd, &client);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return CaptureScreen(client);
}

Pixels Reference(UINT id, int width, int height, COLORREF background) {
    WindowDc screen(nullptr);
    Dib dib(screen.get(), width, height);
    MemoryDc memory(screen.get());
    SelectedObject selected(memory.get(), dib.bitmap.get());
    const RECT all{0, 0, width, height};
    UniqueBrush brush(CreateSolidBrush(background));
    FillRect(memory.get(), &all, brush.get());
    pngres::Draw(memory.get(), id, all);
    return dib.Read(width, height);
}

int Difference(const Pixels& whole, int x, int y, const Pixels& part) {
    int worst = 0;
    for (int py = 0; py < part.height; ++py) {
        for (int px = 0; px < part.width; ++px) {
            const uint32_t a = whole.at(x + px, y + py);
            const uint32_t b = part.at(px, py);
            for (int shift = 0; shift <= 16; shift += 8) {
                const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
                if (d > worst)
                    worst = d;
            }
        }
    }
    return worst;
}

POINT Find(const Pixels& whole, const Pixels& part, int tolerance) {
    for (int y = 0; y + part.height <= whole.height; ++y) {
        for (int x = 0; x + part.width <= whole.width; ++x) {
            if (Difference(whole, x, y, part) <= tolerance)
                return POINT{x, y};
        }
    }
    return POINT{-1, -1};
}

int Count(const Pixels& pixels, uint32_t colour) {
    int count = 0;
    for (uint32_t p : pixels.data)
        count += p == colour;
    return count;
}

DWORD RunHost(const std::wstring& unixCommandLine) {
    return testsupport::RunUnix(unixCommandLine);
}

void MovePointer(int x, int y) {
    RunHost(L"/usr/bin/xdotool mousemove " + std::to_wstring(x) + L" " + std::to_wstring(y));
    Pump(150);
}

void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    } while (GetTickCount() - start < ms);
}

}  // namespace screenpixels
