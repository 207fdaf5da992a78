/*
 * Builds the paths of the temporary clip files and deletes those files, with an empty string
 * standing for "no usable path" throughout.
 */
#include "common/TempClipFiles.h"

#include <windows.h>
#include <shlobj.h>

namespace tempclip {

std::wstring Folder() {
    wchar_t* localAppData = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &localAppData);
    std::wstring folder = SUCCEEDED(hr) && localAppData ? std::wstring(localAppData) + L"\\Temp" : std::wstring();
    // Runs after the text was copied, and on failure too: the buffer is the caller's to free in
    // either case, and null is allowed.
    CoTaskMemFree(localAppData);
    return folder;
}

std::wstring FilePath(const wchar_t* name, bool createFolder) {
    const std::wstring folder = Folder();
    if (folder.empty())
        return {};
    if (createFolder && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring path = folder + L"\\" + name;
    // MAX_PATH (260) counts the terminating null, so 259 characters is the longest path returned.
    return path.size() < MAX_PATH ? path : std::wstring();
}

}  // namespace tempclip

void DeleteTempClipFiles() {
    for (const wchar_t* name : {L"Cut.png", L"Cut.gif"}) {
        const std::wstring path = tempclip::FilePath(name);
        if (!path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            DeleteFileW(path.c_str());
    }
}
