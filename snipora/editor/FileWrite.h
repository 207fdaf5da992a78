#pragma once
// How the editor writes files: whole or not at all, and never cut short by a shutdown.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/ImageFiles.h"
#include "snipora/logic/WriteGate.h"

namespace filewrite {

// Every file write of the process passes this gate; the shutdown path closes it. Never
// destroyed: the watcher thread may still wait on it while the process ends.
WriteGate& Writes();

// The atomic writes themselves are every program's (common/ImageFiles.h).
using imagefiles::Durability;
using imagefiles::Win32ErrorText;
using imagefiles::WriteBytesAtomically;

}  // namespace filewrite
