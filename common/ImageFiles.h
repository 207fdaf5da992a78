#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/GdiplusSession.h"

// Image files as the suite's programs write them: encoded in memory by a GDI+ encoder found by
// its MIME type, then written through a temporary file in the target's folder (named by
// base/PartialFile.h) that is renamed over the target only once it is complete. A process ended
// halfway never leaves a broken file behind, and the stray temporary file it leaves is removed
// by a later write into that folder.
namespace imagefiles {

// Index of the GDI+ encoder whose MIME type equals `mime` exactly, -1 when none. Needs a
// running GdiplusSession.
int FindEncoderClsid(const wchar_t* mime, CLSID* clsid);

// The whole encoded file; empty, with `error` saying why, when there is no encoder, the
// encoder fails or it reports success but writes nothing.
std::vector<uint8_t> Encode(Gdiplus::Image& image, const wchar_t* mime, std::wstring* error);

enum class Durability {
    Flushed,  // the data reaches the disk before the rename: a user's file
    Cached,   // scratch copies rewritten by the next run (the temporary clip files)
};

// Writes `bytes` to a temporary file beside `path` and renames it over `path`. False, `path`
// untouched and `error` saying why, when `bytes` is empty or any step fails.
bool WriteBytesAtomically(const std::wstring& path,
                          const std::vector<uint8_t>& bytes,
                          Durability durability,
                          std::wstring* error);

// The system's text for a Win32 error and a GDI+ status, for messages shown to the user.
std::wstring Win32ErrorText(DWORD code);
std::wstring GdiplusErrorText(Gdiplus::Status status);

}  // namespace imagefiles
