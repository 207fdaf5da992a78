// The GIF encoder: files that an independent decoder (ImageMagick, natively) reads back as the
// palette image pixel for pixel, the file's block structure, and refused inputs. Under Wine
// the same cases are decoded by GDI+ (tests/win/OutputMgrTest.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "snipora/logic/GifEncoder.h"
#include "tests/unit/GifEncoderCases.h"

namespace {

// GIF stores its 16-bit fields low byte first, so bytes 01 01 read as 257, the width of the
// 257x103 case. Nothing here checks the range: both at and at + 1 must lie inside b.
uint32_t U16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

// Walks the file as a decoder would, without decoding the codes: header, colour table, image
// descriptor, data sub-blocks, trailer. Returns what is wrong, or empty.
std::string CheckStructure(const std::vector<uint8_t>& file, const gif::IndexedImage& image) {
    // The size test comes first because the signature, the screen size and the flag byte are read
    // from these 13 bytes: 6 of signature and 7 of screen descriptor.
    if (file.size() < 13 || std::string(file.begin(), file.begin() + 6) != "GIF89a")
        return "signature";
    if (U16(file, 6) != static_cast<uint32_t>(image.width) || U16(file, 8) != static_cast<uint32_t>(image.height))
        return "screen size";
    if (!(file[10] & 0x80))
        return "no global colour table";
    // The low three bits n of the flag byte stand for 2 << n entries, so a table has from 2 to 256
    // of them.
    const size_t tableEntries = size_t{2} << (file[10] & 7);
    // The table must be the smallest power of two that holds the palette. For 3 colours, 4 entries
    // pass (4 >= 3 and 2 < 3), while 8 fail because half of them would do. The max with 2 lets a
    // one-colour palette have the two entries that are the format's minimum.
    if (tableEntries < image.palette.size() || tableEntries / 2 >= std::max<size_t>(image.palette.size(), 2))
        return "colour table size " + std::to_string(tableEntries);
    size_t at = 13;
    for (size_t i = 0; i < image.palette.size(); ++i, at += 3) {
        const uint32_t c = image.palette[i];
        if (file[at] != (c >> 16 & 0xFF) || file[at + 1] != (c >> 8 & 0xFF) || file[at + 2] != (c & 0xFF))
            return "colour " + std::to_string(i);
    }
    // Jumps over the padding entries too: with 3 colours in a table of 4 the loop stops at 22, but
    // the image descriptor starts at 25.
    at = 13 + 3 * tableEntries;
    // A zero in the descriptor's last byte means no local colour table and no interlacing, so the
    // global table applies and the rows are stored from top to bottom.
    if (file[at] != 0x2C || U16(file, at + 5) != static_cast<uint32_t>(image.width) ||
        U16(file, at + 7) != static_cast<uint32_t>(image.height) || file[at + 9] != 0)
        return "image descriptor";
    at += 10;
    const int minCodeSize = file[at++];
    if (minCodeSize < 2 || minCodeSize > 8)
        return "minimum code size";
    // Each sub-block begins with its length, so adding the length plus one lands on the next
    // length byte. A zero length ends the chain, and the bound stops the walk if a length leads
    // past the end of the file.
    while (at < file.size() && file[at] != 0)
        at += file[at] + 1;
    // The size is compared first: only if it matches is at on the terminator with exactly one byte
    // after it, which makes reading file[at + 1] valid.
    if (at + 2 != file.size() || file[at + 1] != 0x3B)
        return "sub-blocks or trailer";
    return {};
}

// The Windows build compiles out the only caller, so the attribute keeps an unused-function
// warning away there; the same holds for the decoder below.
[[maybe_unused]] bool HaveImageMagick() {
    return std::ifstream("/usr/bin/convert").good();
}

// The GIF decoded by ImageMagick to 8-bit RGB triples, top row first.
[[maybe_unused]] std::string DecodeWithImageMagick(const std::vector<uint8_t>& file, const std::string& stem) {
    const std::string gifPath = testing::TempDir() + stem + ".gif";
    const std::string rgbPath = testing::TempDir() + stem + ".rgb";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // convert opens the file.
    std::ofstream(gifPath, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    // An output left by an earlier run must not be taken for this run's result if convert writes
    // nothing.
    std::remove(rgbPath.c_str());
    const std::string command = "/usr/bin/convert '" + gifPath + "' -depth 8 'rgb:" + rgbPath + "' 2>/dev/null";
    // An empty string stands for failure. The caller's size comparison catches it, since every
    // case has at least one pixel.
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(rgbPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GifEncoderTest, AnIndependentDecoderReadsBackEveryPixel) {
#ifdef _WIN32
    GTEST_SKIP() << "decoded by GDI+ in win_output_tests";
#else
    if (!HaveImageMagick())
        GTEST_SKIP() << "/usr/bin/convert (ImageMagick) is not installed";
    // Files are numbered rather than named after the case, because case names contain spaces and
    // parentheses.
    int n = 0;
    for (const auto& c : gifcases::All()) {
        const std::vector<uint8_t> file = gif::Encode(c.image);
        ASSERT_FALSE(file.empty()) << c.name;
        const std::string rgb = DecodeWithImageMagick(file, "gif_case_" + std::to_string(n++));
        // Must be an ASSERT: the loop below reads three bytes of rgb for each index and would run
        // past the end of a shorter result.
        ASSERT_EQ(rgb.size(), c.image.indices.size() * 3) << c.name;
        size_t mismatches = 0, first = 0;
        for (size_t i = 0; i < c.image.indices.size(); ++i) {
            const uint32_t want = c.image.palette[c.image.indices[i]];
            // Where char is signed, a sample of 0xFF would widen to 0xFFFFFFFF and overwrite the
            // other two channels; the casts to uint8_t prevent that.
            const uint32_t got = static_cast<uint8_t>(rgb[3 * i]) << 16 | static_cast<uint8_t>(rgb[3 * i + 1]) << 8 |
                                 static_cast<uint8_t>(rgb[3 * i + 2]);
            // The counter advances only on a difference, so first keeps the earliest bad pixel and
            // a wrong picture gives one message instead of one per pixel. The mask drops the
            // palette's alpha byte, which the RGB triples don't have.
            if (got != (want & 0xFFFFFF) && mismatches++ == 0)
                first = i;
        }
        EXPECT_EQ(mismatches, 0u) << c.name << ": first at pixel " << first;
    }
#endif
}

TEST(GifEncoderTest, FilesHaveTheStructureDecodersExpect) {
    for (const auto& c : gifcases::All()) {
        const std::vector<uint8_t> file = gif::Encode(c.image);
        EXPECT_EQ(CheckStructure(file, c.image), "") << c.name;
    }
}

TEST(GifEncoderTest, RefusesWhatCannotBeAGif) {
    // Every refused image but the last is a copy of this 4x3 one with a single thing changed. It
    // is encoded first, so that a later refusal can be put down to that change.
    const auto ok = gifcases::Make(4, 3, gifcases::Palette(3, 1), [](int x, int) { return x % 3; });
    ASSERT_FALSE(gif::Encode(ok).empty());
    struct Bad {
        const char* name;
        gif::IndexedImage image;
    };
    std::vector<Bad> bad;
    auto image = ok;
    image.indices[5] = 3;  // outside the palette
    bad.push_back({"index outside the palette", image});
    image = ok;
    image.palette.clear();
    bad.push_back({"no palette", image});
    image = ok;
    // The 12 indices remain valid, so only the number of colours is left as the reason to refuse.
    image.palette.resize(257, 0xFF000000u);
    bad.push_back({"257 colours", image});
    image = ok;
    image.indices.pop_back();
    bad.push_back({"too few indices", image});
    image = ok;
    image.width = 0;
    bad.push_back({"no width", image});
    image = ok;
    image.height = -3;
    bad.push_back({"negative height", image});
    // Made at its full size so that the number of indices agrees with the dimensions; the width is
    // just one more than a 16-bit field can hold.
    image = gifcases::Make(65536, 1, gifcases::Palette(2, 1), [](int, int) { return 0; });
    bad.push_back({"wider than 65535", image});
    for (const auto& b : bad)
        EXPECT_TRUE(gif::Encode(b.image).empty()) << b.name;
}

}  // namespace
