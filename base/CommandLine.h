#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

// The suite's programs take a single switch: the text from the command line's last "/" (or,
// when there is none, its last "-") to the end. It is compared whole, ignoring ASCII case,
// with literals that all start with "/", so a switch written with "-" matches nothing and a
// token with trailing text or blanks matches nothing either.
namespace cmdline {

// Returns the switch token of `args` (the command line after the program name), or an empty
// view when it holds neither "/" nor "-".
std::wstring_view ExtractSwitch(std::wstring_view args);

// Whole, case-insensitive (ASCII) comparison.
bool SwitchEquals(std::wstring_view token, std::wstring_view literal);

// Index of the first literal equal to `token`, or -1.
int MatchSwitch(std::wstring_view token, std::initializer_list<std::wstring_view> literals);

// Skips the program name of a full command line (quoted or not) and the blanks after it, as
// the C runtime does for wWinMain's lpCmdLine.
std::wstring_view SkipProgramName(std::wstring_view commandLine);

}  // namespace cmdline
