// Test helper that stands in for a program another one starts: it writes its own full path,
// its command line and its working folder, one per line (UTF-8), to the file named by
// SNIP_RECORDER_OUT, then ends with exit code 0.
#include <windows.h>

#include <string>

int wmain() {
    wchar_t out[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"SNIP_RECORDER_OUT", out, MAX_PATH))
        return 1;
    wchar_t self[MAX_PATH] = {}, folder[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    GetCurrentDirectoryW(MAX_PATH, folder);
    const std::wstring text = std::wstring(self) + L"\n" + GetCommandLineW() + L"\n" + folder + L"\n";
    std::string bytes(text.size() * 3, '\0');
    bytes.resize(
        static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, nullptr)));
    HANDLE file = CreateFileW(out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}
