/*
 * Works on rows of 32-bit ARGB pixels to cut shapes out of a mask, compose the clip through it and
 * blend images or a colour. A shape is filled into the mask in opaque white, PunchHole turns that
 * white into the hole marker, and ComposeMasked copies the screenshot wherever the marker stands,
 * so the punching has to come first. The marker is an exact pixel value, which is why
 * ComputeMaskColor keeps the mask colour off it. Each walk clips to the images it is given, so
 * rectangles may reach outside them.
 */
#include "base/ClipGeometry.h"

#include <algorithm>
#include <utility>

// The axes are handled separately: a drag from (30, 5) to (10, 20) becomes left 10, top 5, right
// 30, bottom 20.
ClipRect Normalized(const ClipRect& r) {
    ClipRect n = r;
    if (n.left > n.right)
        std::swap(n.left, n.right);
    if (n.top > n.bottom)
        std::swap(n.top, n.bottom);
    return n;
}

namespace {

// The inclusive pixel range of `r` inside a width x height image; false when empty.
bool InclusiveRange(const ClipRect& r, int width, int height, int& x0, int& y0, int& x1, int& y1) {
    x0 = std::max(r.left, 0);
    y0 = std::max(r.top, 0);
    // The right and bottom edges belong to the range, hence the - 1: right 100 in an image 50 wide
    // ends at 49, the last valid column.
    x1 = std::min(r.right, width - 1);
    y1 = std::min(r.bottom, height - 1);
    return x0 <= x1 && y0 <= y1;
}

}  // namespace

void PunchHole(const PixelView& mask, const ClipRect& r) {
    int x0, y0, x1, y1;
    if (!InclusiveRange(r, mask.width, mask.height, x0, y0, x1, y1))
        return;
    for (int y = y0; y <= y1; ++y) {
        uint32_t* row = &mask.at(0, y);
        for (int x = x0; x <= x1; ++x) {
            // The exact comparison leaves the rest of the mask alone, and pixels that are already
            // holes stay holes, so overlapping shapes can be punched one after another.
            if (row[x] == kOpaqueWhite)
                row[x] = kHolePixel;
        }
    }
}

void ComposeMasked(const PixelView& result, const PixelView& screenshot, const PixelView& mask, const ClipRect& r) {
    // The three images may differ in size; the smallest width and height keep every row access
    // inside all of them.
    const int width = std::min({result.width, screenshot.width, mask.width});
    const int height = std::min({result.height, screenshot.height, mask.height});
    int x0, y0, x1, y1;
    if (!InclusiveRange(r, width, height, x0, y0, x1, y1))
        return;
    for (int y = y0; y <= y1; ++y) {
        const uint32_t* maskRow = &mask.at(0, y);
        const uint32_t* shotRow = &screenshot.at(0, y);
        uint32_t* resultRow = &result.at(0, y);
        for (int x = x0; x <= x1; ++x) {
            if (maskRow[x] == kHolePixel)
                resultRow[x] = shotRow[x] | 0xFF000000u;
        }
    }
}

// Here right and bottom are excluded, unlike in the mask functions, so the limits need no - 1. An
// empty, reversed or fully outside rectangle makes the loops run zero times.
void CopyOpaque(const PixelView& result, const PixelView& screenshot, const ClipRect& r) {
    const int x0 = std::max(0, r.left), y0 = std::max(0, r.top);
    const int x1 = std::min({r.right, result.width, screenshot.width});
    const int y1 = std::min({r.bottom, result.height, screenshot.height});
    for (int y = y0; y < y1; ++y) {
        const uint32_t* from = &screenshot.at(0, y);
        uint32_t* to = &result.at(0, y);
        for (int x = x0; x < x1; ++x)
            to[x] = from[x] | 0xFF000000u;
    }
}

void DrawOverClear(const PixelView& result, const PixelView& source, const ClipRect& r) {
    const int x0 = std::max(0, r.left), y0 = std::max(0, r.top);
    const int x1 = std::min({r.right, result.width, source.width});
    const int y1 = std::min({r.bottom, result.height, source.height});
    for (int y = y0; y < y1; ++y) {
        const uint32_t* from = &source.at(0, y);
        uint32_t* to = &result.at(0, y);
        // A transparent source pixel may carry any colour; 0x00123456 is written as 0x00FFFFFF, so
        // all invisible pixels come out alike.
        for (int x = x0; x < x1; ++x)
            to[x] = (from[x] >> 24) == 0 ? kClearPixel : from[x];
    }
}

namespace {

// The two early returns give what the formula would, without the divisions. Adding 127 rounds to
// the nearest value: half-transparent red 0x80FF0000 over blue 0xFF0000FF gives red 32767 / 255 =
// 128 and blue 32512 / 255 = 127, so 0xFF80007F. A channel cannot exceed 255 and spill into its
// neighbour.
inline uint32_t BlendPixel(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 0)
        return d | 0xFF000000u;
    if (a == 255)
        return s;
    const uint32_t ia = 255 - a;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = (((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * ia + 127) / 255;
        out |= c << shift;
    }
    return out;
}

}  // namespace

void BlendOver(const PixelView& destination, const PixelView& source) {
    const int w = std::min(destination.width, source.width), h = std::min(destination.height, source.height);
    for (int y = 0; y < h; ++y) {
        uint32_t* d = &destination.at(0, y);
        const uint32_t* s = &source.at(0, y);
        for (int x = 0; x < w; ++x)
            d[x] = BlendPixel(d[x], s[x]);
    }
}

void BlendColorOver(const PixelView& destination, const PixelView& source, uint32_t color) {
    const uint32_t a = color >> 24;
    // One table per channel: 256 entries each instead of a division per pixel.
    uint8_t table[3][256];
    // Table 0 is blue, 1 green and 2 red, following the byte order from the bottom; the pixel loop
    // below relies on the same numbering.
    for (int c = 0; c < 3; ++c) {
        const uint32_t s = (color >> (8 * c)) & 0xFF;
        for (uint32_t d = 0; d < 256; ++d)
            table[c][d] = static_cast<uint8_t>(a == 0 ? d : a == 255 ? s : (s * a + d * (255 - a) + 127) / 255);
    }
    const int w = std::min(destination.width, source.width), h = std::min(destination.height, source.height);
    for (int y = 0; y < h; ++y) {
        const uint32_t* from = &source.at(0, y);
        uint32_t* to = &destination.at(0, y);
        for (int x = 0; x < w; ++x) {
            // The pixel is read whole before it is written, which is what lets source and
            // destination be the same image.
            const uint32_t d = from[x];
            to[x] = 0xFF000000u | (uint32_t(table[2][(d >> 16) & 0xFF]) << 16) |
                    (uint32_t(table[1][(d >> 8) & 0xFF]) << 8) | table[0][d & 0xFF];
        }
    }
}

// The rectangle spans the destination; CopyOpaque cuts it down to a smaller source, and
// destination pixels beyond that keep their old values.
void CopyOpaqueImage(const PixelView& destination, const PixelView& source) {
    CopyOpaque(destination, source, ClipRect{0, 0, destination.width, destination.height});
}

namespace {

// The alpha is remembered even when "Mask" is absent, and a later call without "MaskAlpha" reuses
// it. Only the low byte of "MaskAlpha" survives the shift. The packed colour has red at the
// bottom, so alpha 0x80 with "Mask" 0x00112233 gives 0x80332211; without a "Mask" the colour is
// white.
uint32_t RegistryMaskColor(const MaskColorInput& in, uint32_t& rememberedAlpha) {
    if (!in.colorKeyExists)
        return rememberedAlpha | 0xFFFFFF;
    if (in.maskAlpha)
        rememberedAlpha = (*in.maskAlpha << 24) & 0xFF000000u;
    if (in.mask) {
        const uint32_t packed = *in.mask;
        const uint32_t red = packed & 0xFF, green = (packed >> 8) & 0xFF, blue = (packed >> 16) & 0xFF;
        return rememberedAlpha | (red << 16) | (green << 8) | blue;
    }
    return rememberedAlpha | 0xFFFFFF;
}

}  // namespace

// The replacement also applies when the colour key is missing and the remembered alpha is 0, since
// white is the default. Only the returned colour changes; the remembered alpha stays 0.
uint32_t ComputeMaskColor(const MaskColorInput& in, uint32_t& rememberedAlpha) {
    const uint32_t color = RegistryMaskColor(in, rememberedAlpha);
    return color == kHolePixel ? kInvisibleWhiteMask : color;
}
