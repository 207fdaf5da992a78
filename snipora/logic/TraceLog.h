#pragma once
// The trace file's window-free parts: its default name and the header line of an entry.
#include <cstdint>
#include <string>

namespace tracelog {

// "H:M:S:MS => ProcessId = P ThreadId = T" and a line end: the hour in a field of 2 and the
// milliseconds in a field of 3 (space-filled), minutes and seconds without a field width.
std::string FormatHeader(int hour, int minute, int second, int milliseconds, uint32_t processId, uint32_t threadId);

// The executable's file name (after the last backslash of its full path, extension kept) and
// "_<process id>.txt".
std::wstring DefaultFileName(const std::wstring& executablePath, uint32_t processId);

}  // namespace tracelog
