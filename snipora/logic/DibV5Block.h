#pragma once
// The clipboard's CF_DIBV5 block for a 32-bit clip with alpha, built without <windows.h>: a
// BITMAPV5HEADER (124 bytes, little-endian) followed by the rows, last row first.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dibv5 {

inline constexpr uint32_t kHeaderSize = 124;
inline constexpr uint32_t kBiBitfields = 3;
inline constexpr uint32_t kLcsWindowsColorSpace = 0x57696E20;  // 'Win '
inline constexpr uint32_t kLcsGmImages = 4;

// Field offsets inside the header (the layout of BITMAPV5HEADER).
enum Offset : size_t {
    kSize = 0,
    kWidth = 4,
    kHeight = 8,
    kPlanes = 12,
    kBitCount = 14,
    kCompression = 16,
    kSizeImage = 20,
    kRedMask = 40,
    kGreenMask = 44,
    kBlueMask = 48,
    kAlphaMask = 52,
    kCsType = 56,
    kIntent = 108,
};

// `rows` points at the top row of a top-down 32-bit ARGB image (0xAARRGGBB in memory order
// B, G, R, A) whose rows are `strideBytes` apart. Pixels with alpha 0 become 0x00FFFFFF so that
// readers that ignore alpha see white there. Empty on a zero or negative size or an overflowing
// image size.
std::vector<uint8_t> Build(const uint8_t* rows, int width, int height, int strideBytes);

// The same block written into caller-owned memory (a clipboard block) without an intermediate
// copy, its rows `blockStride` bytes apart whatever the source's `sourceStride`: Size gives the
// bytes needed (0 on the inputs Build refuses), Write fills exactly that many and returns
// false, leaving `block` untouched, when `blockSize` is not that.
size_t Size(int width, int height, int blockStride);
bool Write(const uint8_t* rows, int width, int height, int sourceStride, int blockStride, uint8_t* block,
           size_t blockSize);

// Write in parts, for two threads to share: the header, and the block's rows [first, end)
// (block row r holds the image's row height - 1 - r). Same checks as Write.
bool WriteHeader(int width, int height, int blockStride, uint8_t* block, size_t blockSize);
bool WriteRows(const uint8_t* rows, int width, int height, int sourceStride, int blockStride, uint8_t* block,
               size_t blockSize, int first, int end);

uint32_t ReadU32(const std::vector<uint8_t>& block, size_t offset);

}  // namespace dibv5
