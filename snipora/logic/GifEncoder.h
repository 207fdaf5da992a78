#pragma once
// A GIF89a file of an 8-bit palette image (GifPalette's output): one global colour table, one
// image, LZW-compressed with variable code widths (3 to 12 bits) and a clear code whenever the
// code table is full. Nothing is transparent and nothing is interlaced.
#include <cstdint>
#include <vector>

#include "snipora/logic/GifPalette.h"

namespace gif {

// The whole file. Empty when the image cannot be written as a GIF: no pixels, a side above
// 65535, an empty or oversized palette (more than 256 entries), an index outside the palette,
// or fewer indices than width × height.
std::vector<uint8_t> Encode(const IndexedImage& image);

}  // namespace gif
