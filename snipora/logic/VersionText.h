#pragma once
#include <cstddef>
#include <string>

// The version line of Snipora's "Version.txt": the bytes of the first line, without its line
// end ("\n" or "\r\n"), at most kMaxVersionChars of them. A first line without a line end
// ends with the data; one that is longer is cut. Only the first `size` bytes of `data` are
// looked at.
inline constexpr std::size_t kMaxVersionChars = 99;
std::string FirstVersionLine(const char* data, std::size_t size);
