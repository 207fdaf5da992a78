#pragma once
// Window-free pieces of the clip: rectangles, the mask colour rule and the pixel walks that
// punch holes into the mask and compose the finished clip. The Windows side locks the GDI+
// bitmaps (32-bit ARGB, 0xAARRGGBB) and hands their rows to these functions.
#include <cstdint>
#include <optional>

#include "base/PixelView.h"

struct ClipRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const ClipRect&) const = default;
};

// left <= right and top <= bottom, by swapping.
ClipRect Normalized(const ClipRect& r);

// A hole in the mask: white with zero alpha. Opaque white marks a shape just filled in.
inline constexpr uint32_t kHolePixel = 0x00FFFFFF;
inline constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
inline constexpr uint32_t kClearPixel = 0x00FFFFFF;
// The mask colour that stands for white at alpha 0, one step off the hole marker.
inline constexpr uint32_t kInvisibleWhiteMask = 0x00FFFFFE;

// Every pixel of `r`, right and bottom edges included, that is exactly opaque white becomes a
// hole. Pixels outside the image are skipped.
void PunchHole(const PixelView& mask, const ClipRect& r);

// For every pixel of `r` (edges included, clipped to the images) whose mask pixel is a hole,
// copies the screenshot's pixel into the result. The screenshot is opaque: its fourth byte is
// not read and the copied pixels get alpha 255.
void ComposeMasked(const PixelView& result, const PixelView& screenshot, const PixelView& mask, const ClipRect& r);

// Copies the opaque screenshot's pixels of the half-open rectangle into the result (alpha 255).
void CopyOpaque(const PixelView& result, const PixelView& screenshot, const ClipRect& r);

// The source's pixels of the half-open rectangle drawn over a result cleared to kClearPixel:
// source-over onto a fully transparent pixel gives the source pixel itself, and a fully
// transparent source leaves the cleared pixel.
void DrawOverClear(const PixelView& result, const PixelView& source, const ClipRect& r);

// Normal alpha blending of a non-premultiplied ARGB source over an opaque destination, in
// place: each channel becomes (s * a + d * (255 - a) + 127) / 255 and the result is opaque.
void BlendOver(const PixelView& destination, const PixelView& source);
// The same with one colour over an opaque source (its fourth byte not read), written to the
// destination: one pass instead of a copy and a blend. Source and destination may be the same
// image. Only the part both images cover is written.
void BlendColorOver(const PixelView& destination, const PixelView& source, uint32_t color);
// destination = source with alpha forced to 255 (a screenshot into an ARGB image).
void CopyOpaqueImage(const PixelView& destination, const PixelView& source);

// The mask colour rule. `rememberedAlpha` is the process-wide alpha memory (already in the top
// byte); it is updated when "MaskAlpha" is read. Arguments left empty were not readable.
// The result is never the hole marker: an invisible white mask ("MaskAlpha" 0, "Mask" white)
// would otherwise mark every pixel as selected. It becomes kInvisibleWhiteMask, which looks
// the same (alpha 0 shows nothing) but is not a hole.
struct MaskColorInput {
    bool colorKeyExists = false;
    std::optional<uint32_t> maskAlpha;  // "MaskAlpha"
    std::optional<uint32_t> mask;       // "Mask", packed 0x00BBGGRR (top byte ignored)
};
uint32_t ComputeMaskColor(const MaskColorInput& in, uint32_t& rememberedAlpha);

// A packed registry colour (0x00BBGGRR) as opaque GDI+ ARGB.
inline uint32_t PackedToArgb(uint32_t packed, uint32_t alpha = 0xFF) {
    return (alpha << 24) | ((packed & 0xFF) << 16) | (packed & 0xFF00) | ((packed >> 16) & 0xFF);
}
