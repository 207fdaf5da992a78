#pragma once
#include <cstddef>
#include <string>

// Standard Base64 (RFC 4648 section 4): "=" padding, no line breaks. Encoder only: the suite
// never needs to decode.
class CBase64 {
public:
    // Length of the zero-terminated buffer that Encode returns for n input bytes, terminator
    // included: 4 * (n / 3) + 1 for a multiple of 3, else 4 * (n / 3) + 5.
    static size_t EncodedBufferSize(size_t n);

    // Returns a new[]-allocated, zero-terminated text; *length receives its length without the
    // terminator. Returns nullptr (and length 0) when the buffer cannot be allocated.
    static char* Encode(const unsigned char* data, size_t n, size_t* length);

    // Convenience form for callers that want a string.
    static std::string EncodeToString(const unsigned char* data, size_t n);

#ifdef _WIN32
    // Base64 text of a whole file. False (and out left empty) when the file cannot be opened
    // or read.
    static bool EncodeFile(const wchar_t* path, std::wstring& out);
#endif
};
