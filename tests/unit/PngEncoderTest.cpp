// The PNG encoder: files that an independent decoder (ImageMagick, natively) reads back as the
// clip, alpha included, pixel for pixel; refused inputs. Under Wine the same cases are decoded
// by GDI+ (tests/win/OutputMgrTest.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "snipora/logic/PngEncoder.h"
#include "tests/unit/PngEncoderCases.h"

namespace {

// The only caller is compiled out on Windows, hence maybe_unused. The stride is passed in bytes:
// 131 pixels plus 5 of padding make 544.
[[maybe_unused]] std::vector<uint8_t> EncodeCase(const pngcases::Case& c) {
    return png::Encode(reinterpret_cast<const uint8_t*>(c.pixels.data()), c.width, c.height, c.stridePixels * 4);
}

TEST(PngEncoderTest, AnIndependentDecoderReadsBackEveryPixelAndAlpha) {
#ifdef _WIN32
    GTEST_SKIP() << "decoded by GDI+ in win_output_tests";
#else
    if (!std::ifstream("/usr/bin/convert").good())
        GTEST_SKIP() << "/usr/bin/convert (ImageMagick) is not installed";
    int n = 0;
    for (const auto& c : pngcases::All()) {
        const std::vector<uint8_t> file = EncodeCase(c);
        ASSERT_FALSE(file.empty()) << c.name;
        const std::string stem = testing::TempDir() + "png_case_" + std::to_string(n++);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // convert opens it.
        std::ofstream(stem + ".png", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
        // Without this, output left by an earlier run could be taken for this case's result.
        std::remove((stem + ".rgba").c_str());
        const std::string command = "/usr/bin/convert '" + stem + ".png' -depth 8 'rgba:" + stem + ".rgba' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.name;
        std::ifstream in(stem + ".rgba", std::ios::binary);
        const std::string rgba((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The loop below indexes the raw bytes, so a short file must stop the test here.
        ASSERT_EQ(rgba.size(), static_cast<size_t>(c.width) * c.height * 4) << c.name;
        size_t mismatches = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Decoded rows are packed, so they step by width, while c.at() steps by
                // stridePixels.
                const auto* p =
                    reinterpret_cast<const uint8_t*>(rgba.data()) + (static_cast<size_t>(y) * c.width + x) * 4;
                // Reorders R, G, B, A bytes into 0xAARRGGBB: 12 34 56 FF becomes 0xFF123456. Alpha
                // is cast first because shifting 128 or more by 24 doesn't fit a signed int.
                const uint32_t got = static_cast<uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
                mismatches += got != c.at(x, y);
            }
        EXPECT_EQ(mismatches, 0u) << c.name;
    }
#endif
}

TEST(PngEncoderTest, RefusesWhatIsNoImage) {
    const uint32_t pixels[4] = {};
    const auto* rows = reinterpret_cast<const uint8_t*>(pixels);
    // The accepted baseline: each refusal below changes one argument of this call, so that
    // argument alone explains the empty result.
    EXPECT_FALSE(png::Encode(rows, 2, 2, 8).empty());
    EXPECT_TRUE(png::Encode(nullptr, 2, 2, 8).empty());
    EXPECT_TRUE(png::Encode(rows, 0, 2, 8).empty());
    EXPECT_TRUE(png::Encode(rows, 2, -1, 8).empty());
    EXPECT_TRUE(png::Encode(rows, 2, 2, 7).empty());  // stride shorter than a row
}

}  // namespace
