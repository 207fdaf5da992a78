/*
 * Loads a whole file into one memory block, encodes it and widens the result character by
 * character into the caller's string, which is emptied first and so stays empty after a failed
 * read.
 */
#include <windows.h>

#include "base/Base64.h"
#include "framework/UniqueHandle.h"

bool CBase64::EncodeFile(const wchar_t* path, std::wstring& out) {
    out.clear();
    UniqueFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFFF)
        return false;
    // The cast fits because larger sizes were refused above. An empty file still gets a one-byte
    // block, since a movable block of zero bytes could not be locked.
    const DWORD length = static_cast<DWORD>(size.QuadPart);
    // A zeroed movable block, as the clipboard and activation paths hand whole files around.
    UniqueHandle<GlobalTraits> block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length ? length : 1));
    if (!block)
        return false;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block.get()));
    if (!bytes)
        return false;
    DWORD read = 0;
    bool ok = true;
    while (read < length) {
        DWORD chunk = 0;
        // A successful read of no bytes means the file ended before the measured length, as when a
        // writer shortens it meanwhile.
        if (!ReadFile(file.get(), bytes + read, length - read, &chunk, nullptr) || chunk == 0) {
            ok = false;
            break;
        }
        read += chunk;
    }
    if (ok) {
        size_t textLength = 0;
        char* text = Encode(bytes, length, &textLength);
        if (text) {
            out.assign(text, text + textLength);
            delete[] text;
        } else {
            ok = false;
        }
    }
    GlobalUnlock(block.get());
    return ok;
}
