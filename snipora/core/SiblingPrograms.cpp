/*
 * Starts a program from the folder of the running executable, and gives up before asking the shell
 * when that folder cannot be determined.
 */
#include "snipora/core/SiblingPrograms.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::wstring ModuleFolder() {
    wchar_t path[MAX_PATH] = {};
    // A path that does not fit is cut and the buffer size returned, so a length of MAX_PATH counts
    // as failure.
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::wstring folder(path, length);
    const size_t slash = folder.find_last_of(L"\\/");
    // The trailing slash is kept, so the file name can be appended directly.
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

}  // namespace

bool StartSiblingProgram(const wchar_t* fileName, const wchar_t* argument) {
    const std::wstring folder = ModuleFolder();
    if (folder.empty())
        return false;
    const std::wstring path = folder + fileName;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // Keeps the shell from showing its own error box; the caller learns of a failure from the
    // return value.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = path.c_str();
    info.lpParameters = argument;
    info.lpDirectory = folder.c_str();
    info.nShow = SW_HIDE;
    return ShellExecuteExW(&info) != FALSE;
}

