// Saves full-screen clips one after the other, as fast as it can, while observing the shutdown
// events of the instance name it is given, as Snipora does: a halt ends it through
// COutputMgr::ExitProcessAfterWrites. Writes <folder>\clip-1.PNG, clip-2.PNG, … until halted.
//   save_halt_child.exe <folder> <instance name>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/ObserveApp.h"
#include "framework/GdiplusSession.h"
#include "snipora/editor/OutputMgr.h"

namespace {

class HaltLikeSnipora : public CObserveApp::IObserveEvent {
public:
    void OnShutdownAll() override { COutputMgr::ExitProcessAfterWrites(0, 2000); }
    void OnShutdownUser() override { COutputMgr::ExitProcessAfterWrites(0, 2000); }
};

// Noise compresses badly, so each save takes a while.
std::unique_ptr<Gdiplus::Bitmap> MakeNoise(int w, int h) {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, w, h);
    bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data);
    uint32_t state = 1;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = 0xFF000000u | state >> 8;
        }
    }
    bitmap->UnlockBits(&data);
    return bitmap;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return 2;
    const std::wstring folder = argv[1];
    GdiplusSession gdiplus;
    auto source = MakeNoise(1920, 1080);
    HaltLikeSnipora handler;
    CObserveApp observer(argv[2]);
    observer.SetCallback(&handler);
    observer.Observe(true);
    COutputMgr output;
    output.SetSource(source.get(), RECT{0, 0, 1920, 1080});
    for (int i = 1; i < 1000; ++i)
        output.WriteFile({folder + L"\\clip-" + std::to_wstring(i) + L".PNG", savetarget::Format::Png});
    return 1;
}
