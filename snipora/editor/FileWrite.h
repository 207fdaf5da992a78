#pragma once
// How the editor writes files: whole or not at all, and never cut short by a shutdown.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "snipora/logic/WriteGate.h"

namespace filewrite {

// Every file write of the process passes this gate; the shutdown path closes it. Never
// destroyed: the watcher thread may still wait on it while the process ends.
WriteGate& Writes();

enum class Durability { Flushed, Cached };

// Writes `bytes` to a temporary file beside `path` and renames it over `path`. Flushed: the
// file's data reaches the disk before the rename, so that a power loss right after the save
// cannot leave the user's name on an empty file. The temporary clip files skip that: they
// are scratch copies rewritten by the next copy. On failure `error` says why.
bool WriteBytesAtomically(const std::wstring& path,
                          const std::vector<uint8_t>& bytes,
                          Durability durability,
                          std::wstring* error);

// The system's text for a Win32 error code, without the trailing line end.
std::wstring Win32ErrorText(DWORD code);

}  // namespace filewrite
