/*
 * Writes the temporary names and recognises them again by length, fixed parts and digits, while
 * the age test works on times alone.
 */
#include "base/PartialFile.h"

namespace partialfile {

namespace {

constexpr std::wstring_view kPrefix = L"~Snipora-save-";
constexpr std::wstring_view kSuffix = L".tmp";
constexpr wchar_t kHex[] = L"0123456789ABCDEF";

// Takes the highest four bits first and keeps leading zeros, so 0x1A2B becomes "00001A2B" and a
// name's length is fixed.
void AppendHex(std::wstring& out, uint32_t v) {
    for (int shift = 28; shift >= 0; shift -= 4)
        out += kHex[(v >> shift) & 0xF];
}

bool IsHexRun(std::wstring_view s) {
    if (s.size() != 8)
        return false;
    for (wchar_t c : s)
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F')))
            return false;
    return true;
}

}  // namespace

std::wstring Name(uint32_t processId, uint32_t counter) {
    std::wstring name(kPrefix);
    AppendHex(name, processId);
    name += L'-';
    AppendHex(name, counter);
    name += kSuffix;
    return name;
}

bool IsOurs(std::wstring_view name) {
    // prefix, 8 digits, '-', 8 digits, suffix
    if (name.size() != kPrefix.size() + 17 + kSuffix.size())
        return false;
    if (name.substr(0, kPrefix.size()) != kPrefix || name.substr(name.size() - kSuffix.size()) != kSuffix)
        return false;
    const std::wstring_view middle = name.substr(kPrefix.size(), 17);
    return IsHexRun(middle.substr(0, 8)) && middle[8] == L'-' && IsHexRun(middle.substr(9, 8));
}

bool IsStray(uint64_t lastWriteTime, uint64_t now) {
    // The first test guards the unsigned subtraction: a write time later than now would wrap to a
    // huge age and look stray.
    return now > lastWriteTime && now - lastWriteTime > kStrayAfter;
}

}  // namespace partialfile
