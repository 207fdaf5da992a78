// Times the editor's outputs for a full-screen clip: Copy (Cut.png, Cut.gif, four clipboard
// formats) and Save as PNG and JPEG (through a temporary file and a rename). Run under wine64:
//   build/win64/bench/output_bench.exe [width height] [repeats]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "framework/GdiplusSession.h"
#include "snipora/editor/OutputMgr.h"

namespace {

// A screen-like picture: flat panels, text-like strokes and a photo-like gradient corner.
std::unique_ptr<Gdiplus::Bitmap> MakeScreen(int w, int h) {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, w, h);
    bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
        for (int x = 0; x < w; ++x) {
            uint32_t c = (x / 200 + y / 150) % 2 ? 0xFFF0F0F0u : 0xFFFFFFFFu;
            if ((y % 18) < 12 && (x % 9) < 5 && (x / 300) % 2)
                c = 0xFF202020u;
            if (x > w / 2 && y > h / 2)
                c = 0xFF000000u | (x * 255 / w) << 16 | (y * 255 / h) << 8 | ((x ^ y) & 0xFF);
            row[x] = c;
        }
    }
    bitmap->UnlockBits(&data);
    return bitmap;
}

template <typename F>
double Millis(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int w = argc > 2 ? _wtoi(argv[1]) : 1920;
    const int h = argc > 2 ? _wtoi(argv[2]) : 1080;
    const int repeats = argc > 3 ? _wtoi(argv[3]) : 3;
    GdiplusSession gdiplus;
    auto screen = MakeScreen(w, h);
    const RECT clip{0, 0, w, h};
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring png = std::wstring(temp) + L"output_bench.PNG";
    const std::wstring jpg = std::wstring(temp) + L"output_bench.JPG";
    for (int i = 0; i < repeats; ++i) {
        COutputMgr output;
        output.SetSource(screen.get(), clip);
        double prepare = 0, gif = 0;
        const double copy = Millis([&] { output.CopyToClipboard(); });
        prepare = Millis([&] { output.PreparePngImage(); });
        gif = Millis([&] { output.SaveGifFile(std::wstring(temp) + L"output_bench.gif"); });
        output.DropPrepared();
        const double savePng = Millis([&] { output.WriteFile({png, savetarget::Format::Png}); });
        const double saveJpg = Millis([&] { output.WriteFile({jpg, savetarget::Format::Jpeg}); });
        printf("%dx%d  copy %.0f ms (of which GIF %.0f ms, PNG image %.0f ms)  save PNG %.0f ms  save JPEG %.0f ms\n", w,
               h, copy, gif, prepare, savePng, saveJpg);
    }
    DeleteFileW(png.c_str());
    DeleteFileW(jpg.c_str());
    return 0;
}
