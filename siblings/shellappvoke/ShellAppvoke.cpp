// Stand-in for ShellAppvoke, the launcher's starter of store-app work. With "/ExecuteClip" or
// "/ExecuteNote" it starts Appvoke.exe from its own folder, by full path and with that folder
// as working folder, passing the same switch; it does not wait for it. A program of that name
// elsewhere (the working folder, the search path) never runs in its place.
//
// Exit codes: 0 when Appvoke was started; 2 (file not found) when Appvoke.exe is missing
// beside it; 87 for any other switch; otherwise the error that kept Appvoke from starting. A
// failure is reported on the standard error handle the caller gave, and to the debugger.
#include <windows.h>

#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "common/TaskNames.h"

namespace {

void Report(const std::wstring& text) {
    const std::wstring line = L"ShellAppvoke: " + text + L"\r\n";
    OutputDebugStringW(line.c_str());
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (!error || error == INVALID_HANDLE_VALUE)
        return;
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// This program's folder with its trailing backslash; long paths included.
std::wstring OwnFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            const std::wstring file(path.data(), length);
            const size_t slash = file.find_last_of(L'\\');
            return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1);
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    const std::wstring_view token = cmdline::ExtractSwitch(commandLine ? commandLine : L"");
    const wchar_t* const switches[] = {tasknames::kExecuteClipArgument, tasknames::kExecuteNoteArgument};
    const int which = cmdline::MatchSwitch(token, {switches[0], switches[1]});
    if (which < 0) {
        Report(L"expected /ExecuteClip or /ExecuteNote");
        return ERROR_INVALID_PARAMETER;
    }
    const std::wstring folder = OwnFolder();
    if (folder.empty()) {
        Report(L"cannot tell its own folder");
        return ERROR_PATH_NOT_FOUND;
    }
    const std::wstring appvoke = folder + L"Appvoke.exe";
    const DWORD attributes = GetFileAttributesW(appvoke.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Report(appvoke + L" is missing");
        return ERROR_FILE_NOT_FOUND;
    }
    std::wstring appvokeCommandLine = L"\"" + appvoke + L"\" " + switches[which];
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(appvoke.c_str(), appvokeCommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process)) {
        const DWORD error = GetLastError();
        Report(L"cannot start " + appvoke + L" (error " + std::to_wstring(error) + L")");
        return error ? static_cast<int>(error) : 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
