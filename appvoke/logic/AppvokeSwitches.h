#pragma once
#include <string_view>

// Appvoke's two switches. The switch is the command line's text from its last "/" (or, when
// there is none, its last "-") to the end, compared whole and without regard to case, first
// with "/ExecuteNote", then with "/ExecuteClip" (base/CommandLine.h).
namespace appvoke {

inline constexpr wchar_t kExecuteNote[] = L"/ExecuteNote";
inline constexpr wchar_t kExecuteClip[] = L"/ExecuteClip";

enum class Request {
    None,  // no switch or another one: nothing is activated
    Note,  // Orvo Paper with its fixed argument
    Clip,  // the screen and the browser page to Orvo Clip
};

// `args` is the command line after the program name.
Request ParseRequest(std::wstring_view args);

}  // namespace appvoke
