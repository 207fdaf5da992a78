#pragma once
// Which file a confirmed save writes, and in which format. "PNG" and "JPG" (any case; "JPEG"
// too) choose their format. Any other or no extension gets the selected filter's extension
// appended and that filter's format, so that what is written always opens as what it says.
#include <string>
#include <string_view>

namespace savetarget {

enum class Format { Png, Jpeg };

struct Target {
    std::wstring path;
    Format format = Format::Png;
    bool extensionAppended = false;
};

// `filterIndex`: 1 the PNG filter, 2 the JPEG filter (anything else counts as PNG).
Target Resolve(std::wstring_view chosenPath, int filterIndex);

// The extension after the last dot of the last path component, without the dot; empty when
// there is none.
std::wstring_view Extension(std::wstring_view path);

}  // namespace savetarget
