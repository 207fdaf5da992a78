#pragma once
#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <string_view>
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

// Starts observe_child.exe (beside the test program; tests/win/ObserveChild.cpp), as the
// program `exe` when given (a copy of it under that path, for a program of another name), in
// `mode` ("observe" or "construct") with the ready event `readyEvent` and the report file
// `report` (both created here), and waits until it is ready. False when it cannot be copied or
// started, or is not ready within 20 s.
bool StartObserveChild(Child& child,
                       const wchar_t* mode,
                       const std::wstring& readyEvent,
                       const std::wstring& report,
                       const std::wstring& exe = L"");

// Runs a program of the host system (xdotool, import, xclip…) by its Unix path, for example
// RunUnix(L"/usr/bin/xdotool mousemove 100 120"). Returns its exit code (0xFFFFFFFF when it
// could not start). Wine starts native programs directly.
DWORD RunUnix(const std::wstring& commandLine, DWORD ms = 20000);

// A new Unix path "/tmp/<stem>-…" that no other test process uses, for marker and exchange files
// with host programs. Windows process ids repeat between the test sessions that run side by side
// (each has a Wine server of its own), so the name also carries the session's screen and a
// value taken when the process started.
std::wstring UniqueHostPath(const wchar_t* stem);

// The Windows path of the Unix path `unixPath` ("Z:" and backslashes).
std::wstring WindowsPathOf(const std::wstring& unixPath);

void DeleteRegistryTree(const wchar_t* subkey);
bool FileExists(const std::wstring& path);
std::string ReadFileBytes(const std::wstring& path);
// Replaces the file's content with `bytes` (creating it); false when it cannot be written.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

// The user's temporary folder, with a trailing backslash.
std::wstring TempFolder();
// A known folder's path without a trailing backslash (`flags`: KF_FLAG_CREATE and the like);
// empty when the system does not know it.
std::wstring KnownFolder(REFKNOWNFOLDERID id, DWORD flags = 0);

// The ids of the running processes of the program `exeName` (any letter case).
std::vector<DWORD> ProcessIdsOf(const wchar_t* exeName);
// The title or text of a window of this process.
std::wstring WindowText(HWND hwnd);

// Standard Base64 back to bytes, written apart from the product's encoder. False for a length
// that is no multiple of four, a character outside the alphabet, or padding anywhere but at the
// end.
bool DecodeBase64(std::wstring_view text, std::string* bytes);

// Checks `condition` until it holds or `ms` pass, calling `between()` after every check that
// failed; true when it held.
template <typename F, typename Between>
bool PollWith(F condition, DWORD ms, Between between) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - start > ms)
            return false;
        between();
    }
}

// Handles the messages waiting for this thread.
inline void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Polls `condition` every 20 ms until it holds or `ms` pass, handling this thread's messages.
template <typename F>
bool WaitFor(F condition, DWORD ms) {
    return PollWith(condition, ms, [] {
        PumpMessages();
        Sleep(20);
    });
}

// Waits `ms` while handling this thread's messages.
inline void Pause(DWORD ms) {
    WaitFor([] { return false; }, ms);
}

// Base of the test suites that draw with GDI+: one session for the whole suite, started before
// its first test and shut down after its last.
class GdiplusSuite : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
};

}  // namespace testsupport
