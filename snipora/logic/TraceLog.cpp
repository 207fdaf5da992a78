/*
 * Builds a trace entry's header and the trace file's default name as plain strings, without
 * opening a file.
 */
#include "snipora/logic/TraceLog.h"

#include <cstdio>

namespace tracelog {

std::string FormatHeader(int hour, int minute, int second, int milliseconds, uint32_t processId, uint32_t threadId) {
    char text[128];
    const int n = std::snprintf(text, sizeof text, "%2d:%d:%d:%3d => ProcessId = %lu ThreadId = %lu\n", hour, minute,
                                second, milliseconds, static_cast<unsigned long>(processId),
                                static_cast<unsigned long>(threadId));
    // snprintf returns the length the whole text needs, even when it was cut, so the count is
    // capped at the 127 characters that fit before the terminating null.
    return n > 0 ? std::string(text, static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1)
                 : std::string();
}

std::wstring DefaultFileName(const std::wstring& executablePath, uint32_t processId) {
    const size_t slash = executablePath.find_last_of(L'\\');
    std::wstring name = slash == std::wstring::npos ? executablePath : executablePath.substr(slash + 1);
    name += L'_';
    name += std::to_wstring(processId);
    name += L".txt";
    return name;
}

}  // namespace tracelog
