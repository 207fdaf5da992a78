/*
 * Appends trace entries to a text file, opening and closing it for each entry so that no handle is
 * held between calls. The formatting variant fills a fixed buffer and passes it on with an empty
 * file name, which selects the per-process default file. If the file cannot be opened the entry is
 * dropped silently.
 */
#include "snipora/core/DebugLog.h"

#include <share.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>

#include "snipora/logic/TraceLog.h"

namespace {

constexpr wchar_t kLogFolder[] = L"C:\\QSC LOG\\";

// Converts in two passes. With a length of -1 the count includes the terminating null, so "abc"
// gives 4 in a single-byte code page and the final resize cuts it back to 3. A count of 1 is an
// empty text and 0 a failure; both return an empty string.
std::string Narrow(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_THREAD_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return std::string();
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_THREAD_ACP, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(length - 1));
    return narrow;
}

}  // namespace

void WriteLog(const wchar_t* fileName, const wchar_t* message) {
    try {
        std::wstring path = kLogFolder;
        if (fileName && *fileName) {
            path += fileName;
        } else {
            wchar_t module[MAX_PATH] = {};
            const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
            // Without the executable's path the folder alone is opened, which fails.
            if (length > 0 && length < MAX_PATH)
                path += tracelog::DefaultFileName(module, GetCurrentProcessId());
        }
        // Text mode, shared with other readers and writers; no lock between entries.
        FILE* file = _wfsopen(path.c_str(), L"at", _SH_DENYNO);
        if (!file)
            return;
        SYSTEMTIME now{};
        GetLocalTime(&now);
        const std::string header = tracelog::FormatHeader(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                                                          GetCurrentProcessId(), GetCurrentThreadId());
        std::fputs(header.c_str(), file);
        std::fputs(Narrow(message ? message : L"").c_str(), file);
        std::fputs("\n\n", file);
        std::fclose(file);
    } catch (...) {
        // A trace never disturbs the caller.
    }
}

void DebugLog(const wchar_t* format, ...) {
    wchar_t text[1024];
    va_list args;
    va_start(args, format);
    // The limit keeps the last element free, because _vsnwprintf writes no terminator when the
    // text fills its count; a longer text is cut to 1023 characters and ends at the null set
    // below.
    const int n = _vsnwprintf(text, sizeof text / sizeof text[0] - 1, format, args);
    va_end(args);
    text[sizeof text / sizeof text[0] - 1] = L'\0';
    if (n < 0)
        text[sizeof text / sizeof text[0] - 1] = L'\0';
    WriteLog(L"", text);
}
