#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

// Paints a picture given pixel by pixel (`colourAt(x, y)` as 0x00RRGGBB or 0xFFRRGGBB) over the
// client area of `hwnd`: the WM_PAINT of the full-screen test pictures. Header only, so that the
// benchmarks, which do not link the test support, show their pictures the same way.
template <typename ColourAt>
void PaintPixels(HWND hwnd, ColourAt colourAt) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    const int w = client.right, h = client.bottom;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y) * w + x] = colourAt(x, y);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, pixels.data(), &info, DIB_RGB_COLORS);
    EndPaint(hwnd, &ps);
}
