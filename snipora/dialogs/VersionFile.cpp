#include "snipora/dialogs/VersionFile.h"

#include <windows.h>

#include "framework/UniqueHandle.h"
#include "snipora/logic/VersionText.h"

namespace versionfile {

std::wstring Path() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ExpandEnvironmentStringsW(L"%programfiles%\\Dren\\Snipora\\Version.txt", path, MAX_PATH);
    if (length == 0 || length > MAX_PATH)
        return {};
    return path;
}

std::wstring ReadCurrentVersion(const std::wstring& path) {
    if (path.empty())
        return {};
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return {};
    // One byte more than the longest version, so that a "\r\n" right after it is seen whole.
    char bytes[kMaxVersionChars + 1] = {};
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes, sizeof(bytes), &read, nullptr))
        return {};
    const std::string line = FirstVersionLine(bytes, read);
    if (line.empty())
        return {};
    // Bytes that mean nothing in the code page become its default character; a lead byte cut
    // off at the end of the line is dropped the same way. The count bounds both calls.
    const int wide = MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    if (wide <= 0)
        return {};
    std::wstring text(static_cast<size_t>(wide), L'\0');
    const int written =
        MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), text.data(), wide);
    text.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return text;
}

std::wstring ReadInstalledVersion(const std::wstring& path) {
    if (path.empty())
        return {};
    wchar_t version[255] = {};
    GetPrivateProfileStringW(L"InstallationInfo", L"Version", L"", version, 255, path.c_str());
    return version;
}

}  // namespace versionfile
