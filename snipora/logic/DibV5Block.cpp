#include "snipora/logic/DibV5Block.h"

#include <cstring>

namespace dibv5 {

namespace {

void PutU32(std::vector<uint8_t>& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU16(std::vector<uint8_t>& b, size_t offset, uint16_t v) {
    b[offset] = static_cast<uint8_t>(v);
    b[offset + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

uint32_t ReadU32(const std::vector<uint8_t>& b, size_t offset) {
    return static_cast<uint32_t>(b[offset]) | static_cast<uint32_t>(b[offset + 1]) << 8 |
           static_cast<uint32_t>(b[offset + 2]) << 16 | static_cast<uint32_t>(b[offset + 3]) << 24;
}

std::vector<uint8_t> Build(const uint8_t* rows, int width, int height, int strideBytes) {
    if (!rows || width <= 0 || height <= 0 || strideBytes < width * 4)
        return {};
    const uint64_t imageSize = static_cast<uint64_t>(strideBytes) * static_cast<uint64_t>(height);
    if (imageSize > 0x7FFFFFFFu - kHeaderSize)
        return {};
    std::vector<uint8_t> block(kHeaderSize + static_cast<size_t>(imageSize), 0);
    PutU32(block, kSize, kHeaderSize);
    PutU32(block, kWidth, static_cast<uint32_t>(width));
    PutU32(block, kHeight, static_cast<uint32_t>(height));  // positive: bottom-up rows
    PutU16(block, kPlanes, 1);
    PutU16(block, kBitCount, 32);
    PutU32(block, kCompression, kBiBitfields);
    PutU32(block, kSizeImage, static_cast<uint32_t>(imageSize));
    PutU32(block, kRedMask, 0x00FF0000);
    PutU32(block, kGreenMask, 0x0000FF00);
    PutU32(block, kBlueMask, 0x000000FF);
    PutU32(block, kAlphaMask, 0xFF000000);
    PutU32(block, kCsType, kLcsWindowsColorSpace);
    PutU32(block, kIntent, kLcsGmImages);

    uint8_t* out = block.data() + kHeaderSize;
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rows + static_cast<size_t>(height - 1 - y) * strideBytes;
        uint8_t* dst = out + static_cast<size_t>(y) * strideBytes;
        std::memcpy(dst, src, static_cast<size_t>(width) * 4);
        for (int x = 0; x < width; ++x) {
            uint8_t* px = dst + x * 4;
            if (px[3] == 0)
                px[0] = px[1] = px[2] = 0xFF;
        }
    }
    return block;
}

}  // namespace dibv5
