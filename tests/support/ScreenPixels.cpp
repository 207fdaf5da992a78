/*
 * Reads pixels back from the screen and builds the pictures they are compared with. Both come out
 * top-down with a zero top byte, so they can be compared number by number. A reference is decoded
 * by a host program through two temporary files and then laid over a background colour, by plain
 * arithmetic at its own size or by GDI+ when it must be scaled.
 */
#include "ScreenPixels.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "framework/GdiScopes.h"
#include "framework/GdiplusSession.h"
#include "framework/UniqueHandle.h"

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
        // A negative height makes row 0 the top row, so bits[y * width + x] is the pixel at (x,
        // y).
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* raw = nullptr;
        // raw points into memory that the bitmap owns, so bits is valid only as long as bitmap is.
        bitmap.reset(CreateDIBSection(reference, &info, DIB_RGB_COLORS, &raw, nullptr, 0));
        bits = static_cast<uint32_t*>(raw);
    }
    Pixels Read(int width, int height) const {
        // GDI may still hold drawing calls in its batch; without the flush the memory could be
        // read before they are carried out.
        GdiFlush();
        Pixels pixels{width, height, {}};
        pixels.data.resize(static_cast<size_t>(width) * height);
        // GDI gives the fourth byte no meaning here, so it is cleared to make pixels comparable
        // with ==.
        for (size_t i = 0; i < pixels.data.size(); ++i)
            pixels.data[i] = bits[i] & 0x00FFFFFF;
        return pixels;
    }
};

// PNG bytes decoded by ImageMagick on the host: straight (not premultiplied) RGBA, rows
// top-down; empty when that failed.
std::string DecodeOnHost(const unsigned char* png, DWORD size) {
    const std::wstring base = testsupport::UniqueHostPath(L"snipwerk-reference");
    auto windowsPath = [](std::wstring unixPath) {
        for (wchar_t& c : unixPath) {
            if (c == L'/')
                c = L'\\';
        }
        return L"Z:" + unixPath;
    };
    const std::wstring in = windowsPath(base + L".png");
    const std::wstring out = windowsPath(base + L".rgba");
    {
        // The enclosing block closes the file, so its bytes are written out before the converter
        // opens it.
        std::ofstream file(in.c_str(), std::ios::binary);
        file.write(reinterpret_cast<const char*>(png), size);
    }
    const DWORD exitCode =
        testsupport::RunUnix(L"/usr/bin/convert png:" + base + L".png -depth 8 rgba:" + base + L".rgba");
    std::string rgba = exitCode == 0 ? testsupport::ReadFileBytes(out) : std::string();
    DeleteFileW(in.c_str());
    DeleteFileW(out.c_str());
    return rgba;
}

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
    // The reference must not come from the loader whose output it checks (a fault there would
    // be in both pictures): ImageMagick decodes the resource's bytes on the host. At the image's
    // own size the test lays the pixels over the background itself; at another size GDI+ scales
    // them as the loader promises to (pixel centres mapped exactly, high-quality bicubic, edges
    // not faded). When that is not possible the test fails and the picture is black.
    const size_t count = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
    Pixels pixels{width, height, std::vector<uint32_t>(count, 0)};
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* bytes = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    const DWORD size = found ? SizeofResource(module, found) : 0;
    // Width and height lie at offsets 16 and 20, four bytes each, so at least 24 bytes are needed.
    if (!bytes || size < 24 || count == 0) {
        ADD_FAILURE() << "no PNG resource " << id;
        return pixels;
    }
    const std::string rgba = DecodeOnHost(bytes, size);
    auto bigEndian = [&](DWORD at) {
        return static_cast<int>((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]);
    };
    const int imageWidth = bigEndian(16), imageHeight = bigEndian(20);  // the IHDR chunk
    // Four bytes per pixel must come out: a 10 x 5 image gives 200. The check also catches a
    // failed conversion, whose result is empty.
    if (imageWidth <= 0 || imageHeight <= 0 || rgba.size() != static_cast<size_t>(imageWidth) * imageHeight * 4) {
        ADD_FAILURE() << "ImageMagick did not decode PNG resource " << id << " (" << rgba.size() << " bytes)";
        return pixels;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(rgba.data());

    if (imageWidth == width && imageHeight == height) {
        const unsigned back[3] = {GetRValue(background), GetGValue(background), GetBValue(background)};
        for (size_t i = 0; i < count; ++i, p += 4) {
            const unsigned alpha = p[3];
            // Red goes in first and is shifted up twice, giving 0x00RRGGBB. Adding 127 before
            // dividing by 255 rounds to the nearest value: 200 at alpha 128 over 255 is (25600 +
            // 32385 + 127) / 255 = 227.
            uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c)
                pixel = (pixel << 8) | ((p[c] * alpha + back[c] * (255 - alpha) + 127) / 255);
            pixels.data[i] = pixel;
        }
        return pixels;
    }

    GdiplusSession gdiplus;
    Gdiplus::Bitmap image(imageWidth, imageHeight, PixelFormat32bppARGB);
    const Gdiplus::Rect all(0, 0, imageWidth, imageHeight);
    Gdiplus::BitmapData data{};
    if (!gdiplus.ok() ||
        image.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
        ADD_FAILURE() << "GDI+ cannot hold PNG resource " << id;
        return pixels;
    }
    for (int y = 0; y < imageHeight; ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
        // The RGBA bytes are regrouped as 0xAARRGGBB. p runs on from row to row, since the decoded
        // data has no padding, while row is found through Stride.
        for (int x = 0; x < imageWidth; ++x, p += 4)
            row[x] = (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
    }
    image.UnlockBits(&data);

    WindowDc screen(nullptr);
    Dib dib(screen.get(), width, height);
    MemoryDc memory(screen.get());
    SelectedObject selected(memory.get(), dib.bitmap.get());
    const RECT target{0, 0, width, height};
    UniqueBrush brush(CreateSolidBrush(background));
    FillRect(memory.get(), &target, brush.get());
    {
        // The block destroys the Graphics object before the DIB is read, so nothing GDI+ drew is
        // still pending.
        Gdiplus::Graphics graphics(memory.get());
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        Gdiplus::ImageAttributes attributes;
        attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        graphics.DrawImage(&image, Gdiplus::Rect(0, 0, width, height), 0, 0, imageWidth, imageHeight,
                           Gdiplus::UnitPixel, &attributes);
    }
    return dib.Read(width, height);
}

// part must lie wholly inside whole at (x, y), since at() does not check its arguments. An empty
// part gives 0.
int Difference(const Pixels& whole, int x, int y, const Pixels& part) {
    int worst = 0;
    for (int py = 0; py < part.height; ++py) {
        for (int px = 0; px < part.width; ++px) {
            const uint32_t a = whole.at(x + px, y + py);
            const uint32_t b = part.at(px, py);
            for (int shift = 0; shift <= 16; shift += 8) {
                // The channels are subtracted as int, because an unsigned subtraction would wrap
                // when b is the larger.
                const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
                if (d > worst)
                    worst = d;
            }
        }
    }
    return worst;
}

// Tries positions row by row, so the topmost match wins, and the leftmost within its row. A part 4
// wide in a whole 10 wide is tried at x = 0 to 6; a part larger than the whole is not tried at
// all.
POINT Find(const Pixels& whole, const Pixels& part, int tolerance) {
    for (int y = 0; y + part.height <= whole.height; ++y) {
        for (int x = 0; x + part.width <= whole.width; ++x) {
            if (Difference(whole, x, y, part) <= tolerance)
                return POINT{x, y};
        }
    }
    return POINT{-1, -1};
}

// The match is exact, so colour needs a zero top byte to match captured pixels.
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
    // The command is waited for, and Pump then gives this thread's windows 150 ms to handle the
    // mouse messages.
    RunHost(L"/usr/bin/xdotool mousemove " + std::to_wstring(x) + L" " + std::to_wstring(y));
    Pump(150);
}

void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    // The time is tested after the body, so even Pump(0) empties the queue once and sleeps 10 ms.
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
