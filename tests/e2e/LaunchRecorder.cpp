// Test helper standing in for the programs the launcher starts (Snipora, QESVirtualInput,
// Appvoke, a video program). It appends one line to the file named by SNIP_LAUNCH_LOG: its own
// file name, a tab, its command line after the program name, a tab, its working folder (UTF-8).
// It then stays as many milliseconds as SNIP_STAY_<its file name without ".exe"> says (none
// when unset), so one copy can play a program that keeps running and another one that hangs.
#include <windows.h>

#include <string>

#include "base/CommandLine.h"

namespace {

std::wstring Environment(const std::wstring& name) {
    wchar_t value[1024] = {};
    const DWORD length = GetEnvironmentVariableW(name.c_str(), value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

}  // namespace

int wmain() {
    wchar_t self[MAX_PATH] = {}, folder[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    GetCurrentDirectoryW(MAX_PATH, folder);
    std::wstring name = self;
    name = name.substr(name.find_last_of(L'\\') + 1);
    const std::wstring base = name.size() > 4 ? name.substr(0, name.size() - 4) : name;

    const std::wstring log = Environment(L"SNIP_LAUNCH_LOG");
    if (!log.empty()) {
        const std::wstring line =
            name + L"\t" + std::wstring(cmdline::SkipProgramName(GetCommandLineW())) + L"\t" + folder + L"\n";
        std::string bytes(line.size() * 3, '\0');
        bytes.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                                             bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                                             nullptr)));
        // Appends are whole lines even when two copies write at once.
        for (int attempt = 0; attempt < 100; ++attempt) {
            HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                DWORD written = 0;
                WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
                CloseHandle(file);
                break;
            }
            Sleep(10);
        }
    }
    const std::wstring stay = Environment(L"SNIP_STAY_" + base);
    if (!stay.empty())
        Sleep(static_cast<DWORD>(_wtoi(stay.c_str())));
    return 0;
}
