#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Pixels read back from the real screen and references decoded apart from the product's PNG
// loader, for the tests of the skinned windows. 0x00RRGGBB per pixel, rows top-down.
namespace screenpixels {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;
    uint32_t at(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
};

// What the screen shows in `rect` (screen coordinates).
Pixels CaptureScreen(const RECT& rect);
// The client area of `hwnd` as the screen shows it (after pending paints are done).
Pixels CaptureClient(HWND hwnd);

// PNG resource `id` of the test program at width x height over `background`, decoded by
// ImageMagick on the host (not by the loader under test); scaled by GDI+ when the size is not
// the image's own.
Pixels Reference(UINT id, int width, int height, COLORREF background);

constexpr uint32_t Rgb(COLORREF colour) {
    return (static_cast<uint32_t>(GetRValue(colour)) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// Largest difference of a channel between `part` and the area of `whole` at (x, y).
int Difference(const Pixels& whole, int x, int y, const Pixels& part);
// Where `part` appears in `whole` (every channel within `tolerance`); x = -1 when nowhere.
POINT Find(const Pixels& whole, const Pixels& part, int tolerance = 2);
int Count(const Pixels& pixels, uint32_t colour);

// Runs a host program (xdotool) through Wine's Unix path mapping; its exit code.
DWORD RunHost(const std::wstring& unixCommandLine);
// Moves the pointer with xdotool and lets the windows see it.
void MovePointer(int x, int y);
void Pump(DWORD ms);

}  // namespace screenpixels
