/*
 * Lays out a clipboard bitmap as one flat byte block: a header, then rows at their own stride.
 * Size is the gate the writers share: WriteHeader and WriteRows both recompute it and refuse a
 * block of any other length, so the fixed offsets stay inside the buffer. Write chains the two
 * over the full height, and Build allocates a block for Write to fill. WriteRows touches no header
 * byte, so separate row ranges can be filled in any order.
 */
#include "snipora/logic/DibV5Block.h"

#include <cstring>

namespace dibv5 {

namespace {

void PutU32(uint8_t* b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU16(uint8_t* b, size_t offset, uint16_t v) {
    b[offset] = static_cast<uint8_t>(v);
    b[offset + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

uint32_t ReadU32(const std::vector<uint8_t>& b, size_t offset) {
    return static_cast<uint32_t>(b[offset]) | static_cast<uint32_t>(b[offset + 1]) << 8 |
           static_cast<uint32_t>(b[offset + 2]) << 16 | static_cast<uint32_t>(b[offset + 3]) << 24;
}

size_t Size(int width, int height, int blockStride) {
    // The 64-bit product keeps a large width from overflowing int: 600000000 * 4 is 2400000000 and
    // still compares correctly.
    if (width <= 0 || height <= 0 || blockStride < static_cast<int64_t>(width) * 4)
        return 0;
    const uint64_t imageSize = static_cast<uint64_t>(blockStride) * static_cast<uint64_t>(height);
    // The limit covers header plus pixels, so the total never exceeds 0x7FFFFFFF.
    if (imageSize > 0x7FFFFFFFu - kHeaderSize)
        return 0;
    return kHeaderSize + static_cast<size_t>(imageSize);
}

bool WriteHeader(int width, int height, int blockStride, uint8_t* block, size_t blockSize) {
    const size_t size = Size(width, height, blockStride);
    if (!block || size == 0 || blockSize != size)
        return false;
    // Header fields not set below must read as zero, whatever the caller's memory held.
    std::memset(block, 0, kHeaderSize);
    PutU32(block, kSize, kHeaderSize);
    PutU32(block, kWidth, static_cast<uint32_t>(width));
    PutU32(block, kHeight, static_cast<uint32_t>(height));  // positive: bottom-up rows
    PutU16(block, kPlanes, 1);
    PutU16(block, kBitCount, 32);
    PutU32(block, kCompression, kBiBitfields);
    PutU32(block, kSizeImage, static_cast<uint32_t>(size - kHeaderSize));
    PutU32(block, kRedMask, 0x00FF0000);
    PutU32(block, kGreenMask, 0x0000FF00);
    PutU32(block, kBlueMask, 0x000000FF);
    PutU32(block, kAlphaMask, 0xFF000000);
    PutU32(block, kCsType, kLcsWindowsColorSpace);
    PutU32(block, kIntent, kLcsGmImages);
    return true;
}

bool WriteRows(const uint8_t* rows, int width, int height, int sourceStride, int blockStride, uint8_t* block,
               size_t blockSize, int first, int end) {
    const size_t size = Size(width, height, blockStride);
    if (!rows || !block || size == 0 || blockSize != size || sourceStride < static_cast<int64_t>(width) * 4 ||
        first < 0 || end > height || first > end)
        return false;
    uint8_t* out = block + kHeaderSize;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = first; y < end; ++y) {
        // With height 3, block row 0 reads image row 2 and block row 2 reads image row 0.
        const uint8_t* src = rows + static_cast<size_t>(height - 1 - y) * sourceStride;
        uint8_t* dst = out + static_cast<size_t>(y) * blockStride;
        // One pass per row: the copy and the white under zero alpha together.
        for (size_t i = 0; i < rowBytes; i += 4) {
            const bool clear = src[i + 3] == 0;
            dst[i] = clear ? 0xFF : src[i];
            dst[i + 1] = clear ? 0xFF : src[i + 1];
            dst[i + 2] = clear ? 0xFF : src[i + 2];
            dst[i + 3] = src[i + 3];
        }
        // Clears the padding so that no leftover bytes remain in it: width 3 with stride 16 clears
        // 4 bytes.
        std::memset(dst + rowBytes, 0, static_cast<size_t>(blockStride) - rowBytes);
    }
    return true;
}

bool Write(const uint8_t* rows, int width, int height, int sourceStride, int blockStride, uint8_t* block,
           size_t blockSize) {
    // Checked before WriteHeader, because WriteRows would refuse these only after the header had
    // been written.
    if (!rows || sourceStride < static_cast<int64_t>(width) * 4)
        return false;
    return WriteHeader(width, height, blockStride, block, blockSize) &&
           WriteRows(rows, width, height, sourceStride, blockStride, block, blockSize, 0, height);
}

std::vector<uint8_t> Build(const uint8_t* rows, int width, int height, int strideBytes) {
    const size_t size = rows ? Size(width, height, strideBytes) : 0;
    if (size == 0)
        return {};
    std::vector<uint8_t> block(size);
    Write(rows, width, height, strideBytes, strideBytes, block.data(), block.size());
    return block;
}

}  // namespace dibv5
