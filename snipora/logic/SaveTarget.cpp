/*
 * Derives the file to write and its format from a chosen path. Resolve compares what Extension
 * returns with the known names, ignoring case, and the filter index decides only when none of them
 * matches.
 */
#include "snipora/logic/SaveTarget.h"

#include <cwctype>

namespace savetarget {

namespace {
bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    return true;
}
}  // namespace

std::wstring_view Extension(std::wstring_view path) {
    const size_t slash = path.find_last_of(L"\\/");
    const size_t nameStart = slash == std::wstring_view::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of(L'.');
    // A dot before the last separator belongs to a folder name: "C:\a.b\c" has no extension.
    if (dot == std::wstring_view::npos || dot < nameStart)
        return {};
    return path.substr(dot + 1);
}

Target Resolve(std::wstring_view chosenPath, int filterIndex) {
    Target t;
    t.path.assign(chosenPath);
    const std::wstring_view ext = Extension(chosenPath);
    if (EqualsNoCase(ext, L"PNG")) {
        t.format = Format::Png;
        return t;
    }
    if (EqualsNoCase(ext, L"JPG") || EqualsNoCase(ext, L"JPEG")) {
        t.format = Format::Jpeg;
        return t;
    }
    t.format = filterIndex == 2 ? Format::Jpeg : Format::Png;
    // A trailing dot is reused, so "a." becomes "a.PNG"; "a.bmp" under filter 2 becomes
    // "a.bmp.JPG".
    if (!t.path.empty() && t.path.back() != L'.')
        t.path += L'.';
    t.path += t.format == Format::Jpeg ? L"JPG" : L"PNG";
    t.extensionAppended = true;
    return t;
}

}  // namespace savetarget
