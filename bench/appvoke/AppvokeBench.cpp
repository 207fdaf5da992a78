// Times Appvoke's "/ExecuteClip" on the real screen under Wine: each step in this process
// (screen read, PNG through GDI+, the atomic write of "Cut.png", its Base64 text, the argument
// string), then the whole program from start to exit with the recording activation manager
// registered, beside its peak working set. The tests' known picture covers the screen. Prints
// the median of several runs, in milliseconds.
#include <windows.h>

#include <psapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "FakeServers.h"
#include "KnownScreen.h"
#include "appvoke/logic/ClipArgument.h"
#include "base/Base64.h"
#include "bench/BenchTiming.h"
#include "common/ImageFiles.h"
#include "common/ScreenCapture.h"
#include "common/TempClipFiles.h"
#include "framework/DibSurface.h"
#include "framework/GdiplusSession.h"

namespace {

using bench::MedianMs;

std::wstring OwnFolder() {
    wchar_t path[MAX_PATH]{};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    constexpr int kRuns = 7;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    std::printf("screen %dx%d, median of %d runs\n", w, h, kRuns);
    const std::wstring path = tempclip::FilePath(L"Cut.png", /*createFolder=*/true);
    // A picture on the screen that packs like a busy desktop rather than an empty one.
    KnownScreenThread known;
    KnownScreenThread::WaitUntilShown(5000);
    {
        GdiplusSession gdiplus;
        DibSurface screen;
        std::vector<uint8_t> png;
        std::wstring text, argument, error;
        const double read = MedianMs(kRuns, [&] { CapturePrimaryScreen(screen); });
        std::printf("  screen read               %8.1f ms\n", read);
        const double encode =
            MedianMs(kRuns, [&] { png = imagefiles::Encode(*screen.Bitmap(), L"image/png", &error); });
        std::printf("  PNG (GDI+)                %8.1f ms\n", encode);
        const double write = MedianMs(
            kRuns, [&] { imagefiles::WriteBytesAtomically(path, png, imagefiles::Durability::Cached, &error); });
        std::printf("  Cut.png written           %8.1f ms  (%zu bytes)\n", write, png.size());
        const double base64 = MedianMs(kRuns, [&] { CBase64::EncodeFile(path.c_str(), text); });
        std::printf("  Base64 of Cut.png         %8.1f ms\n", base64);
        const double build =
            MedianMs(kRuns, [&] { argument = appvoke::ClipArgument(appvoke::PageInformation(std::nullopt), text); });
        std::printf("  argument string           %8.1f ms  (%zu characters)\n", build, argument.size());
    }

    // The whole program, as the launcher's starter runs it.
    const std::wstring appvoke = argc > 1 ? argv[1] : OwnFolder() + L"..\\bin\\Appvoke.exe";
    fakes::FakeSession session;
    fakes::ClassRegistration activation(CLSID_ApplicationActivationManager,
                                        OwnFolder() + L"..\\tests\\fake_activation.dll");
    SIZE_T peak = 0;
    const double whole = MedianMs(kRuns, [&] {
        std::wstring commandLine = L"\"" + appvoke + L"\" /ExecuteClip";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(appvoke.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            return;
        WaitForSingleObject(process.hProcess, 60000);
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof(counters);
        if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof(counters)))
            peak = std::max(peak, counters.PeakWorkingSetSize);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    });
    std::printf("  Appvoke /ExecuteClip      %8.1f ms  start to exit, peak working set %.1f MB (0: not reported)\n",
                whole, static_cast<double>(peak) / (1024.0 * 1024.0));
    std::printf("  activations recorded: %zu\n", session.Calls(L"ActivationManager.ActivateApplication").size());
    return 0;
}
