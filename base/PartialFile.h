#pragma once
// Names of the temporary files that atomic file writes (common/ImageFiles.h) fill before renaming
// them over their target, and how a stray one (left by a process that ended mid-write) is told
// apart from everything else in a folder. The pattern is ours alone: "~Snipora-save-", eight
// hexadecimal digits of the process id, "-", eight of a per-process counter, ".tmp" (upper-case
// digits, exact case).
#include <cstdint>
#include <string>
#include <string_view>

namespace partialfile {

// For FindFirstFile; its matches are checked again with IsOurs (the system's pattern
// matching also looks at 8.3 short names).
inline constexpr wchar_t kSearchPattern[] = L"~Snipora-save-*.tmp";

std::wstring Name(uint32_t processId, uint32_t counter);

// Exactly the pattern Name writes.
bool IsOurs(std::wstring_view name);

// A file of ours is stray once it was last written more than a minute ago: a save writes its
// temporary file in well under that, and one still being written is never older. Times in
// 100-ns units (FILETIME).
inline constexpr uint64_t kStrayAfter = 60ull * 10'000'000ull;
bool IsStray(uint64_t lastWriteTime, uint64_t now);

}  // namespace partialfile
