#include "snipora/editor/FileWrite.h"

#include <atomic>

#include "framework/UniqueHandle.h"
#include "snipora/logic/PartialFile.h"

namespace filewrite {

namespace {

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

uint64_t AsUint64(const FILETIME& t) {
    return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

// Removes our own temporary files that a process ended mid-save left in `folder`: only names
// that match our pattern exactly, only plain files (no folders, links or read-only files), and
// only when last written more than a minute ago, so that a save under way is never touched.
void RemoveStrayPartialFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileExW((folder + L"\\" + partialfile::kSearchPattern).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return;
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const uint64_t now = AsUint64(nowTime);
    constexpr DWORD kNotOurs = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
    do {
        if ((found.dwFileAttributes & kNotOurs) || !partialfile::IsOurs(found.cFileName) ||
            !partialfile::IsStray(AsUint64(found.ftLastWriteTime), now))
            continue;
        DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// Creates a new temporary file of ours in `folder`, open for writing and shared with nobody.
UniqueFileHandle CreatePartialFile(const std::wstring& folder, std::wstring* path) {
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        *path = folder + L"\\" + partialfile::Name(GetCurrentProcessId(), ++counter);
        UniqueFileHandle file(
            CreateFileW(path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return UniqueFileHandle();
}

}  // namespace

WriteGate& Writes() {
    static WriteGate* gate = new WriteGate;
    return *gate;
}

std::wstring Win32ErrorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result = length ? std::wstring(text, length) : L"Error " + std::to_wstring(code);
    LocalFree(text);
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' '))
        result.pop_back();
    return result;
}

bool WriteBytesAtomically(const std::wstring& path,
                          const std::vector<uint8_t>& bytes,
                          Durability durability,
                          std::wstring* error) {
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) {
        *error = L"The image encoder wrote nothing.";
        return false;
    }
    // The temporary file lives in the target's folder, so that the final rename stays on one
    // volume and replaces the target in one step.
    const std::wstring folder = FolderOf(path);
    RemoveStrayPartialFiles(folder);
    std::wstring temp;
    UniqueFileHandle file = CreatePartialFile(folder, &temp);
    if (!file) {
        *error = Win32ErrorText(GetLastError());
        return false;
    }
    DWORD written = 0;
    bool ok = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    if (ok && durability == Durability::Flushed)
        ok = FlushFileBuffers(file.get()) != FALSE;
    if (!ok)
        *error = Win32ErrorText(GetLastError());
    file.reset();
    if (ok && !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *error = Win32ErrorText(GetLastError());
        ok = false;
    }
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok;
}

}  // namespace filewrite
