// Times the editor's outputs for a full-screen clip: Copy (Cut.png, Cut.gif, four clipboard
// formats) and Save as PNG and JPEG (through a temporary file, flushed, and a rename), then
// each step of Copy on its own. Run under wine64:
//   build/win64/bench/output_bench.exe [width height] [repeats]
// Besides the wall time it prints the process's CPU time for Copy: on a shared machine the
// wall time of a two-thread Copy swings with the load, the CPU time much less.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "framework/GdiplusSession.h"
#include "framework/UniqueHandle.h"
#include "snipora/editor/OutputMgr.h"
#include "snipora/logic/GifEncoder.h"
#include "snipora/logic/GifPalette.h"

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

double ProcessCpuMillis() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

// Takes all four formats from the clipboard, as a program pasting each would; true when all
// four came. The formats are made now, on this thread (it owns the offer's window).
bool PasteAll() {
    if (!OpenClipboard(nullptr))
        return false;
    int got = 0;
    for (UINT format : {RegisterClipboardFormatW(L"PNG"), static_cast<UINT>(CF_BITMAP), static_cast<UINT>(CF_DIBV5),
                        RegisterClipboardFormatW(L"GIF")})
        got += GetClipboardData(format) != nullptr;
    CloseClipboard();
    return got == 4;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int w = argc > 2 ? _wtoi(argv[1]) : 1920;
    const int h = argc > 2 ? _wtoi(argv[2]) : 1080;
    const int repeats = std::max(1, argc > 3 ? _wtoi(argv[3]) : 5);
    GdiplusSession gdiplus;
    auto screen = MakeScreen(w, h);
    const RECT clip{0, 0, w, h};
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring png = std::wstring(temp) + L"output_bench.PNG";
    const std::wstring jpg = std::wstring(temp) + L"output_bench.JPG";

    std::vector<double> copies, pastes;
    for (int i = 0; i < repeats; ++i) {
        COutputMgr output;
        output.SetSource(screen.get(), clip);
        const double cpuBefore = ProcessCpuMillis();
        bool copied = false;
        const double copy = Millis([&] { copied = output.CopyToClipboard(); });
        const double copyCpu = ProcessCpuMillis() - cpuBefore;
        copies.push_back(copy);
        bool pasted = false;
        const double paste = Millis([&] { pasted = PasteAll(); });
        pastes.push_back(copy + paste);
        const double savePng = Millis([&] { output.WriteFile({png, savetarget::Format::Png}); });
        const double saveJpg = Millis([&] { output.WriteFile({jpg, savetarget::Format::Jpeg}); });
        printf(
            "%dx%d  copy %.0f ms (CPU %.0f ms)%s  then all four formats pasted after %.0f ms%s  save PNG %.0f ms  "
            "save JPEG %.0f ms\n",
            w, h, copy, copyCpu, copied ? "" : " FAILED", copy + paste, pasted ? "" : " (NOT ALL)", savePng, saveJpg);
    }
    std::sort(copies.begin(), copies.end());
    std::sort(pastes.begin(), pastes.end());
    printf("%dx%d  copy median %.0f ms, fastest %.0f ms; copy and paste of all four formats median %.0f ms; of %d\n", w,
           h, copies[copies.size() / 2], copies.front(), pastes[pastes.size() / 2], repeats);

    // Copy's steps one after the other on one thread (Copy runs the PNG encoder beside the rest).
    COutputMgr output;
    output.SetSource(screen.get(), clip);
    const double prepare = Millis([&] { output.PreparePngImage(); });
    std::vector<uint8_t> pngBytes, gifBytes;
    const double encodePng = Millis([&] { pngBytes = output.EncodePng(); });
    gif::IndexedImage indexed;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    {
        Gdiplus::BitmapData data{};
        Gdiplus::Rect all(0, 0, w, h);
        output.Prepared()->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data);
        for (int y = 0; y < h; ++y)
            memcpy(&pixels[static_cast<size_t>(y) * w], static_cast<BYTE*>(data.Scan0) + y * data.Stride, w * 4);
        output.Prepared()->UnlockBits(&data);
    }
    const double quantize = Millis([&] { indexed = gif::Quantize(pixels.data(), w, h, w); });
    const double encodeGif = Millis([&] { gifBytes = gif::Encode(indexed); });
    const double gifFile = Millis([&] { output.SaveGifFile(COutputMgr::TempFilePath(L"Cut.gif")); });
    UniqueGlobal dib, block;
    UniqueBitmap ddb;
    const double makeDib = Millis([&] { dib.reset(output.MakeDibV5()); });
    const double makeDdb = Millis([&] { ddb.reset(output.MakeDdb()); });
    const double makeBlock = Millis([&] { block.reset(COutputMgr::MakeClipboardBlock(pngBytes)); });
    printf(
        "%dx%d  steps: prepare %.0f ms, PNG encode %.0f ms (%zu bytes), GIF quantise %.0f ms, GIF encode %.0f ms "
        "(%zu bytes), GIF file (quantise, encode, write) %.0f ms, CF_DIBV5 %.0f ms, CF_BITMAP %.0f ms, PNG block "
        "%.1f ms\n",
        w, h, prepare, encodePng, pngBytes.size(), quantize, encodeGif, gifBytes.size(), gifFile, makeDib, makeDdb,
        makeBlock);
    output.DropPrepared();
    DeleteFileW(png.c_str());
    DeleteFileW(jpg.c_str());
    return 0;
}
