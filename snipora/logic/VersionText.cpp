#include "snipora/logic/VersionText.h"

std::string FirstVersionLine(const char* data, std::size_t size) {
    if (!data)
        return {};
    std::size_t length = 0;
    while (length < size && length < kMaxVersionChars && data[length] != '\n')
        ++length;
    // A carriage return before the line feed belongs to the line end, not to the version; one
    // cut off at the limit (its line feed beyond it) is taken as such too.
    if (length > 0 && data[length - 1] == '\r')
        --length;
    return std::string(data, length);
}
