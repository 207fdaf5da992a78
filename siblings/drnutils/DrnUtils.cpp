// Stand-in for DrnUtils, the maker's hardware-utility library. It offers every entry point the
// launcher resolves; what it does is its own choice. The part that matters: once
// DuEnableDNCXEvents has run, each "press" of Fn+1 posts the registered message
// "DrenAsyncEvent" with wParam 0x100 and lParam 0xA8 to every window registered with DuRegWnd.
//
// A press is the auto-reset event "Local\DrnUtils_FnOnePress" being set, from any process of the
// session: tests set it directly, a person runs
//     rundll32 DrnUtils.dll,PressFnOne
// The library's own thread waits for it; DuDetach stops that thread again.
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr wchar_t kPressEvent[] = L"Local\\DrnUtils_FnOnePress";
constexpr WPARAM kFnEventWParam = 0x100;
constexpr LPARAM kFnOneLParam = 0xA8;

std::mutex g_lock;
std::vector<HWND> g_windows;
HANDLE g_thread = nullptr;
HANDLE g_stop = nullptr;
LONG g_refs = 0;

DWORD WINAPI PressWatcher(void* param) {
    HANDLE press = static_cast<HANDLE>(param);
    const UINT message = RegisterWindowMessageW(L"DrenAsyncEvent");
    HANDLE handles[2] = {g_stop, press};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        std::lock_guard<std::mutex> lock(g_lock);
        for (HWND hwnd : g_windows)
            PostMessageW(hwnd, message, kFnEventWParam, kFnOneLParam);
    }
    CloseHandle(press);
    return 0;
}

void StopWatcher() {
    if (!g_thread)
        return;
    SetEvent(g_stop);
    WaitForSingleObject(g_thread, 5000);
    CloseHandle(g_thread);
    CloseHandle(g_stop);
    g_thread = nullptr;
    g_stop = nullptr;
}

}  // namespace

extern "C" {

__declspec(dllexport) int __cdecl DuInitialize() {
    return 1;
}
__declspec(dllexport) int __cdecl DuGetLastErrorCode() {
    return 0;
}
__declspec(dllexport) int __cdecl DuGetMachineIDEx() {
    return 0;
}
__declspec(dllexport) int __cdecl DuIsSupportedFunction() {
    return 1;
}
// The request's layout is the caller's business; the stand-in has no driver to pass it to.
__declspec(dllexport) int __cdecl DuCallDriver(const void*, int) {
    return 1;
}
__declspec(dllexport) int __cdecl DuCallPowerSaving() {
    return 0;
}
__declspec(dllexport) int __cdecl DuRegWnd(HWND hwnd, int eventClass) {
    if (!IsWindow(hwnd))
        return 0;
    std::lock_guard<std::mutex> lock(g_lock);
    if (std::find(g_windows.begin(), g_windows.end(), hwnd) == g_windows.end())
        g_windows.push_back(hwnd);
    return 1;
}
__declspec(dllexport) int __cdecl DuUnRegWnd(HWND hwnd) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), hwnd), g_windows.end());
    return 1;
}
__declspec(dllexport) int __cdecl DuCallVideo() {
    return 0;
}
__declspec(dllexport) int __cdecl DuGetDNCXFunctionChn() {
    return 0;
}
__declspec(dllexport) int __cdecl DuEnableDNCXEvents() {
    if (g_thread)
        return 1;
    HANDLE press = CreateEventW(nullptr, FALSE, FALSE, kPressEvent);
    if (!press)
        return 0;
    g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_thread = g_stop ? CreateThread(nullptr, 0, PressWatcher, press, 0, nullptr) : nullptr;
    if (!g_thread) {
        CloseHandle(press);
        if (g_stop)
            CloseHandle(g_stop);
        g_stop = nullptr;
        return 0;
    }
    return 1;
}
__declspec(dllexport) int __cdecl AddRef() {
    return InterlockedIncrement(&g_refs);
}
__declspec(dllexport) int __cdecl RemoveRef() {
    return InterlockedDecrement(&g_refs);
}
__declspec(dllexport) int __cdecl DuGetPCInfo() {
    return 0;
}
__declspec(dllexport) int __cdecl DuSetTimeOut() {
    return 0;
}
// Called before the library is unloaded: the watcher thread must be gone by then.
__declspec(dllexport) int __cdecl DuDetach() {
    StopWatcher();
    std::lock_guard<std::mutex> lock(g_lock);
    g_windows.clear();
    return 1;
}
__declspec(dllexport) int __cdecl DuGetDWORDData() {
    return 0;
}

// rundll32 DrnUtils.dll,PressFnOne
__declspec(dllexport) void CALLBACK PressFnOne(HWND, HINSTANCE, LPSTR, int) {
    HANDLE press = CreateEventW(nullptr, FALSE, FALSE, kPressEvent);
    if (press) {
        SetEvent(press);
        CloseHandle(press);
    }
}

}  // extern "C"
