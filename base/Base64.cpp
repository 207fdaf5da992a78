/*
 * Encodes bytes as Base64 text, three bytes to four characters, in a buffer sized exactly
 * beforehand. EncodeToString wraps Encode and frees its buffer.
 */
#include "Base64.h"

#include <new>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// Four bytes give 4 * 1 + 5 = 9: two groups of four characters and the terminator.
size_t CBase64::EncodedBufferSize(size_t n) {
    return n % 3 == 0 ? 4 * (n / 3) + 1 : 4 * (n / 3) + 5;
}

char* CBase64::Encode(const unsigned char* data, size_t n, size_t* length) {
    if (length)
        *length = 0;
    // Guard the size arithmetic: an input this large cannot be encoded in memory anyway.
    if (n / 3 > (static_cast<size_t>(-1) - 5) / 4)
        return nullptr;
    const size_t size = EncodedBufferSize(n);
    char* out = new (std::nothrow) char[size];
    if (!out)
        return nullptr;
    size_t o = 0;
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        // Three bytes form one 24-bit number, cut into four 6-bit indexes from the top: 77, 97,
        // 110 become 19, 22, 5, 46, which is "TWFu".
        const unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8) | data[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    const size_t rest = n - i;
    // One byte left fills two characters and two "="; the missing low bits are zero, so 77 alone
    // gives "TQ==". Two bytes left fill three characters and one "=".
    if (rest == 1) {
        const unsigned v = unsigned(data[i]) << 16;
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = '=';
        out[o++] = '=';
    } else if (rest == 2) {
        const unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = '=';
    }
    out[o] = '\0';
    if (length)
        *length = o;
    return out;
}

// An empty result can mean empty input or a failed allocation; the caller cannot tell them apart.
std::string CBase64::EncodeToString(const unsigned char* data, size_t n) {
    size_t length = 0;
    char* text = Encode(data, n, &length);
    if (!text)
        return {};
    std::string result(text, length);
    delete[] text;
    return result;
}
