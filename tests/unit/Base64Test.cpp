/*
 * Tests the Base64 encoder through both of its entry points: the string form against fixed vectors
 * and the whole byte range, the buffer form for length, padding and buffer size.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Base64.h"

namespace {

std::string Encode(const std::string& bytes) {
    return CBase64::EncodeToString(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(Base64, KnownVectorsFromTheStandard) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encode(c.in), c.out) << "input \"" << c.in << "\"";
}

TEST(Base64, LengthAndPaddingForEachRemainder) {
    for (size_t k : {0u, 1u, 7u, 1000u}) {
        for (size_t rest : {0u, 1u, 2u}) {
            const size_t n = 3 * k + rest;
            std::string bytes(n, '\0');
            for (size_t i = 0; i < n; ++i)
                bytes[i] = static_cast<char>(i * 37 + 11);
            // Starts at 99, which is no multiple of four, so a length that Encode leaves unset
            // cannot match an expected value.
            size_t length = 99;
            char* text = CBase64::Encode(reinterpret_cast<const unsigned char*>(bytes.data()), n, &length);
            ASSERT_NE(text, nullptr);
            const std::string encoded(text);
            // The caller owns the buffer; the text is copied before it goes.
            delete[] text;
            EXPECT_EQ(encoded.size(), length);
            // The size includes the terminating null: for n = 7 (k = 2, rest = 1) there are 12
            // characters and a 13-byte buffer.
            EXPECT_EQ(CBase64::EncodedBufferSize(n), rest == 0 ? 4 * k + 1 : 4 * k + 5);
            if (rest == 0) {
                EXPECT_EQ(length, 4 * k);
                EXPECT_EQ(encoded.find('='), std::string::npos);
            } else {
                EXPECT_EQ(length, 4 * k + 4);
                const size_t pads = encoded.size() - encoded.find_last_not_of('=') - 1;
                EXPECT_EQ(pads, rest == 1 ? 2u : 1u) << "n = " << n;
            }
        }
    }
}

TEST(Base64, EveryByteValueUsesTheStandardAlphabet) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    const std::string encoded = Encode(all);
    // 256 is 3 * 85 + 1, so the last byte 0xFF stands alone and brings two pads; the group before
    // it, FC FD FE, gives "/P3+".
    EXPECT_EQ(encoded.substr(0, 8), "AAECAwQF");
    EXPECT_EQ(encoded.substr(encoded.size() - 8), "/P3+/w==");
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
}

}  // namespace
