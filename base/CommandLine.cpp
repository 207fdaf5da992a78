/*
 * Cuts the single switch out of a command line and finds which of a program's literals it is.
 * SkipProgramName reduces a full command line to its arguments, ExtractSwitch keeps the tail of
 * those, and MatchSwitch compares that tail through SwitchEquals. The returned views point into
 * the caller's text, so that text must outlive them.
 */
#include "CommandLine.h"

namespace cmdline {

std::wstring_view ExtractSwitch(std::wstring_view args) {
    size_t at = args.rfind(L'/');
    if (at == std::wstring_view::npos)
        at = args.rfind(L'-');
    if (at == std::wstring_view::npos)
        return {};
    return args.substr(at);
}

namespace {
wchar_t FoldAscii(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
}
}  // namespace

bool SwitchEquals(std::wstring_view token, std::wstring_view literal) {
    if (token.size() != literal.size())
        return false;
    for (size_t i = 0; i < token.size(); ++i) {
        if (FoldAscii(token[i]) != FoldAscii(literal[i]))
            return false;
    }
    return true;
}

int MatchSwitch(std::wstring_view token, std::initializer_list<std::wstring_view> literals) {
    int index = 0;
    for (std::wstring_view literal : literals) {
        if (SwitchEquals(token, literal))
            return index;
        ++index;
    }
    return -1;
}

std::wstring_view SkipProgramName(std::wstring_view commandLine) {
    size_t i = 0;
    if (i < commandLine.size() && commandLine[i] == L'"') {
        ++i;
        while (i < commandLine.size() && commandLine[i] != L'"')
            ++i;
        // Without a closing quote i is already at the end, and the result is an empty view.
        if (i < commandLine.size())
            ++i;
    } else {
        while (i < commandLine.size() && commandLine[i] != L' ' && commandLine[i] != L'\t')
            ++i;
    }
    while (i < commandLine.size() && (commandLine[i] == L' ' || commandLine[i] == L'\t'))
        ++i;
    return commandLine.substr(i);
}

}  // namespace cmdline
