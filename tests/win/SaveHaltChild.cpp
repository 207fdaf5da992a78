// Saves full-screen clips one after the other, as fast as it can, while observing the shutdown
// events of the instance name it is given, as Snipora does: a halt ends it through
// COutputMgr::ExitProcessAfterWrites. Writes <folder>\clip-1.PNG, clip-2.PNG, … until halted.
//   save_halt_child.exe <folder> <instance name>
// With --copy it copies one 320x200 clip instead, writes <folder>\copied.txt and handles
// messages until halted.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/ObserveApp.h"
#include "framework/GdiplusSession.h"
#include "snipora/editor/OutputMgr.h"

namespace {

// The grace is longer than Snipora's: a busy test machine can take seconds for one save, and
// what is tested is that the save under way finishes, not how fast.
constexpr DWORD kGraceMs = 20000;

class HaltLikeSnipora : public CObserveApp::IObserveEvent {
public:
    void OnShutdownAll() override { COutputMgr::ExitProcessAfterWrites(0, kGraceMs); }
    void OnShutdownUser() override { COutputMgr::ExitProcessAfterWrites(0, kGraceMs); }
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
    const bool copy = argc > 3 && std::wstring(argv[3]) == L"--copy";
    GdiplusSession gdiplus;
    auto source = copy ? MakeNoise(320, 200) : MakeNoise(1920, 1080);
    HaltLikeSnipora handler;
    CObserveApp observer(argv[2]);
    observer.SetCallback(&handler);
    observer.Observe(true);
    COutputMgr output;
    if (copy) {
        output.SetSource(source.get(), RECT{0, 0, 320, 200});
        if (!output.CopyToClipboard())
            return 3;
        CloseHandle(
            CreateFileW((folder + L"\\copied.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        return 1;
    }
    output.SetSource(source.get(), RECT{0, 0, 1920, 1080});
    for (int i = 1; i < 1000; ++i)
        output.WriteFile({folder + L"\\clip-" + std::to_wstring(i) + L".PNG", savetarget::Format::Png});
    return 1;
}
