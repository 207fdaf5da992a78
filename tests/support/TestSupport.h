#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Helpers shared by the Wine tests: paths of the build, child processes, registry clean-up.
namespace testsupport {

// Folder of the running test program, with a trailing backslash.
std::wstring TestFolder();
// The build's program folder (…\bin\ beside …\tests\).
std::wstring BinFolder();

struct Child {
    PROCESS_INFORMATION pi{};
    bool started = false;
    ~Child();
    // Waits up to `ms`; returns the exit code, or STILL_ACTIVE on time-out.
    DWORD Wait(DWORD ms);
    void Kill();
};

// Starts `exe` with `args` (appended after the quoted program path).
bool Start(Child& child, const std::wstring& exe, const std::wstring& args);
// Starts and waits; returns the exit code (STILL_ACTIVE on time-out, 0xFFFFFFFF when not started).
DWORD RunAndWait(const std::wstring& exe, const std::wstring& args, DWORD ms = 20000);

// Runs a program of the host system (xdotool, import, xclip…) by its Unix path, for example
// RunUnix(L"/usr/bin/xdotool mousemove 100 120"). Returns its exit code (0xFFFFFFFF when it
// could not start). Wine starts native programs directly.
DWORD RunUnix(const std::wstring& commandLine, DWORD ms = 20000);

// A new Unix path "/tmp/<stem>-…" that no other test process uses, for marker and exchange files
// with host programs. Windows process ids repeat between the test sessions that run side by side
// (each has a Wine server of its own), so the name also carries the session's screen and a
// value taken when the process started.
std::wstring UniqueHostPath(const wchar_t* stem);

void DeleteRegistryTree(const wchar_t* subkey);
bool FileExists(const std::wstring& path);
std::string ReadFileBytes(const std::wstring& path);

// Polls `condition` every 20 ms until it holds or `ms` pass.
template <typename F>
bool WaitFor(F condition, DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - start > ms)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(20);
    }
}

// Waits `ms` while handling this thread's messages.
inline void Pause(DWORD ms) {
    WaitFor([] { return false; }, ms);
}

}  // namespace testsupport
