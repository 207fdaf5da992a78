#pragma once
// A PNG file of a 32-bit clip, fast enough for every Copy: 8-bit RGBA, not interlaced, every
// pixel kept exactly (alpha, and the colour under zero alpha). Each row is filtered with "Sub"
// or "Up", whichever leaves the smaller sum of absolute differences, and the rows are
// deflated by zlib at a fast level: screen clips compress about as well as with the system's
// encoder, in a fraction of its time.
#include <cstdint>
#include <vector>

namespace png {

// `rows`: the top row of a top-down image of 0xAARRGGBB pixels (bytes B, G, R, A), rows
// `strideBytes` apart. Empty on a zero or negative size, a stride shorter than a row, a side
// above 2^31 - 1, or when zlib fails.
std::vector<uint8_t> Encode(const uint8_t* rows, int width, int height, int strideBytes);

}  // namespace png
