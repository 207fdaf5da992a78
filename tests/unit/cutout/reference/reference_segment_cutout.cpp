// The exported entry point, the segmentation driver and its work region: crop around the unknown
// pixels, optional box-average reduction, model-and-cut rounds, speck clean-up, bilinear paste
// back and the hard-label override.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "reference_internal.h"

namespace cutout_reference {

namespace {

// The caller's records describe at most an int32 byte count (capacity is int32), so larger
// images are not images this interface can carry.
constexpr int64_t kMaxPixels = std::numeric_limits<int32_t>::max() / 4;

// Rows of the source are wider than the rectangle, so each is copied separately. The rectangle
// must lie inside the source; destination is reallocated to fit it.
void CopyRect(const Plane& source, Plane& destination, const Rect& rect) {
    destination.Allocate(rect.w, rect.h, source.channels);
    const size_t rowBytes = static_cast<size_t>(rect.w) * source.channels;
    for (int32_t row = 0; row < rect.h; ++row) {
        std::memcpy(destination.At(0, row), source.At(rect.x, rect.y + row), rowBytes);
    }
}

// The destination's width and height are inputs, set by the caller, and must be at least 1. Blocks
// have the rounded-up size, so they overlap when the ratio is not whole: 5 columns to 2 gives a
// ratio of 2.5 and blocks of 3, covering columns 0-2 and 2-4. Averages round down: 0, 0, 255
// becomes 85.
void Shrink(const Plane& source, Plane& destination) {
    const int32_t sw = source.width;
    const int32_t sh = source.height;
    const int32_t dw = destination.width;
    const int32_t dh = destination.height;
    const int32_t channels = source.channels;
    destination.Allocate(dw, dh, channels);
    const float fx = static_cast<float>(sw) / static_cast<float>(dw);
    const float fy = static_cast<float>(sh) / static_cast<float>(dh);
    const int32_t bw = static_cast<int32_t>(std::ceil(fx));
    const int32_t bh = static_cast<int32_t>(std::ceil(fy));
    for (int32_t j = 0; j < dh; ++j) {
        const int32_t y0 = static_cast<int32_t>(std::floor(fy * static_cast<float>(j)));
        for (int32_t i = 0; i < dw; ++i) {
            const int32_t x0 = static_cast<int32_t>(std::floor(fx * static_cast<float>(i)));
            const bool last = i == dw - 1;
            // The last column takes what is left of the row and clips its rows to the source.
            // Inner blocks always fit in exact arithmetic; the clip only guards the rounding of
            // fx * i, and never changes a block that fits.
            const int32_t x1 = last ? sw : std::min(x0 + bw, sw);
            const int32_t y1 = std::min(y0 + bh, sh);
            // A block cut off by the source edge is divided by the pixels it really covers,
            // otherwise it would come out too dark.
            const int32_t divisor = last || x0 + bw > sw || y0 + bh > sh ? (x1 - x0) * (y1 - y0) : bw * bh;
            for (int32_t c = 0; c < channels; ++c) {
                int32_t sum = 0;
                for (int32_t y = y0; y < y1; ++y) {
                    const uint8_t* row = source.At(0, y);
                    for (int32_t x = x0; x < x1; ++x) {
                        sum += row[x * channels + c];
                    }
                }
                destination.At(i, j)[c] = static_cast<uint8_t>(divisor > 0 ? sum / divisor : 0);
            }
        }
    }
}

}  // namespace

void ShrinkImage(const Plane& source, Plane& destination) {
    Shrink(source, destination);
}

void ShrinkMask(const Plane& source, Plane& destination) {
    Shrink(source, destination);
}

// Takes the bounding box of the unknown pixels, widens it by cropMargin within the image, and
// copies or shrinks that part of all three planes. On success rect holds the full-size crop, which
// PasteMask needs to put the mask back.
bool PrepareWorkRegion(const Plane& colour,
                       const Plane& trimap,
                       const Plane& mask,
                       WorkRegion& work,
                       Rect& rect,
                       int32_t cropMargin,
                       bool reduce,
                       int32_t maxWorkSize) {
    const int32_t width = trimap.width;
    const int32_t height = trimap.height;
    // The minimum starts past the image and the maximum at 0, so without an unknown pixel they
    // stay crossed and the test below detects it.
    int32_t minX = width;
    int32_t minY = height;
    int32_t maxX = 0;
    int32_t maxY = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = trimap.At(0, y);
        for (int32_t x = 0; x < width; ++x) {
            if (row[x] != 0 && row[x] != 255) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
    }
    rect.x = minX;
    rect.y = minY;
    if (minX > maxX || minY > maxY) {
        return false;
    }
    // 64-bit, because a large margin added to a coordinate could overflow int32. In a 100-wide
    // image, unknown columns 10 to 20 with margin 5 give left 5, right 25 and width 21; margin 50
    // gives 0 to 70.
    const int64_t c = cropMargin;
    const int64_t left = std::max<int64_t>(minX - c, 0);
    const int64_t top = std::max<int64_t>(minY - c, 0);
    const int64_t right = std::min<int64_t>(maxX + c, width - 1);
    const int64_t bottom = std::min<int64_t>(maxY + c, height - 1);
    rect.x = static_cast<int32_t>(left);
    rect.y = static_cast<int32_t>(top);
    rect.w = static_cast<int32_t>(right - left + 1);
    rect.h = static_cast<int32_t>(bottom - top + 1);

    Plane cropColour;
    Plane cropTrimap;
    Plane cropMask;
    CopyRect(colour, cropColour, rect);
    CopyRect(trimap, cropTrimap, rect);
    CopyRect(mask, cropMask, rect);
    const int32_t longest = std::max(rect.w, rect.h);
    if (reduce && longest >= maxWorkSize) {
        // The long side is set to maxWorkSize directly, and only the short side goes through the
        // ratio and is rounded down: 400 x 100 with a limit of 200 becomes 200 x 50.
        const float s = static_cast<float>(maxWorkSize) / static_cast<float>(longest);
        int32_t dw;
        int32_t dh;
        if (rect.w > rect.h) {
            dw = maxWorkSize;
            dh = static_cast<int32_t>(static_cast<double>(rect.h) * static_cast<double>(s));
        } else {
            dw = static_cast<int32_t>(static_cast<double>(rect.w) * static_cast<double>(s));
            dh = maxWorkSize;
        }
        // A long thin region can come out zero pixels across; it keeps one.
        dw = std::max(dw, 1);
        dh = std::max(dh, 1);
        // Shrink reads the target size from these fields, so they must be set before the call.
        work.colour.width = dw;
        work.colour.height = dh;
        ShrinkImage(cropColour, work.colour);
        work.trimap.width = dw;
        work.trimap.height = dh;
        ShrinkMask(cropTrimap, work.trimap);
        // Averaging mixes labels, and the cut needs 0, 128 or 255 again. Only an average of
        // exactly 128 stays unknown: a block half 0 and half 128 averages 64 and becomes
        // background, one half 128 and half 255 averages 191 and becomes foreground.
        for (uint8_t& t : work.trimap.data) {
            t = t > 128 ? 255 : (t < 128 ? 0 : 128);
        }
        work.mask.width = dw;
        work.mask.height = dh;
        ShrinkMask(cropMask, work.mask);
    } else {
        work.colour = std::move(cropColour);
        work.trimap = std::move(cropTrimap);
        work.mask = std::move(cropMask);
    }
    return true;
}

// A reduced mask is enlarged by bilinear sampling and cut to 0 or 255. At equal size the rows are
// copied unchanged, so other values the mask may hold survive. Only pixels inside rect are
// written.
void PasteMask(const Plane& workMask, Plane& mask, const Rect& rect, bool reduce) {
    const int32_t dw = workMask.width;
    const int32_t dh = workMask.height;
    if (reduce && (dw != rect.w || dh != rect.h)) {
        const float qx = static_cast<float>(dw) / static_cast<float>(rect.w);
        const float qy = static_cast<float>(dh) / static_cast<float>(rect.h);
        for (int32_t i = 0; i < rect.h; ++i) {
            const float sy = qy * static_cast<float>(i);
            int32_t y0 = static_cast<int32_t>(std::floor(sy));
            float fy = sy - static_cast<float>(y0);
            // Keeps y0 + 1 inside the mask by giving the last row full weight as the lower sample.
            // With 50 work rows for 100 output rows, row 99 maps to 49.5; y0 becomes 48, fy 1, and
            // row 49 is read.
            if (y0 + 1 == dh) {
                y0 -= 1;
                fy = 1.0f;
            }
            // With a work size of 1 the lower sample index is -1 and carries weight 0; read
            // sample 0 there instead, which gives the same value.
            const int32_t ya = std::max(y0, 0);
            const int32_t yb = y0 + 1;
            for (int32_t j = 0; j < rect.w; ++j) {
                const float sx = qx * static_cast<float>(j);
                int32_t x0 = static_cast<int32_t>(std::floor(sx));
                float fx = sx - static_cast<float>(x0);
                if (x0 + 1 == dw) {
                    x0 -= 1;
                    fx = 1.0f;
                }
                const int32_t xa = std::max(x0, 0);
                const int32_t xb = x0 + 1;
                const float s00 = workMask.At(xa, ya)[0];
                const float s10 = workMask.At(xb, ya)[0];
                const float s01 = workMask.At(xa, yb)[0];
                const float s11 = workMask.At(xb, yb)[0];
                const float v = (fx * s10 + (1.0f - fx) * s00) * (1.0f - fy) + fy * (fx * s11 + (1.0f - fx) * s01);
                // Halfway between 255 and 0 gives 127.5, which falls to background.
                mask.At(rect.x + j, rect.y + i)[0] = v >= 128.0f ? 255 : 0;
            }
        }
        return;
    }
    for (int32_t row = 0; row < dh; ++row) {
        std::memcpy(mask.At(rect.x, rect.y + row), workMask.At(0, row), static_cast<size_t>(dw));
    }
}

// Flips connected regions that are too small, unless they contain a known pixel. A region's root
// is its smallest pixel index, so root[p] == p picks out one pixel per region, and that entry
// carries the region's size, flag and new value.
void RemoveSmallRegions(Plane& workMask,
                        const Plane& workTrimap,
                        int32_t foregroundIslandDivisor,
                        int32_t backgroundHoleDivisor) {
    const int32_t w = workMask.width;
    const int32_t h = workMask.height;
    const size_t count = workMask.PixelCount();
    std::vector<int32_t> root(count);
    auto find = [&](int32_t i) {
        while (root[static_cast<size_t>(i)] != i) {
            i = root[static_cast<size_t>(i)];
        }
        return i;
    };
    // One raster pass of union-find over 8-connected equal values (earlier neighbours only).
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const int32_t i = y * w + x;
            const uint8_t value = workMask.data[static_cast<size_t>(i)];
            int32_t neighbours[4];
            int n = 0;
            if (y > 0) {
                if (x > 0) {
                    neighbours[n++] = i - w - 1;
                }
                neighbours[n++] = i - w;
                if (x + 1 < w) {
                    neighbours[n++] = i - w + 1;
                }
            }
            if (x > 0) {
                neighbours[n++] = i - 1;
            }
            int32_t best = i;
            for (int k = 0; k < n; ++k) {
                if (workMask.data[static_cast<size_t>(neighbours[k])] == value) {
                    best = std::min(best, find(neighbours[k]));
                }
            }
            root[static_cast<size_t>(i)] = best;
            // Relinks each matching neighbour's whole chain to the smallest root, which joins
            // regions that meet only here. If two arms with roots 0 and 2 touch this pixel, best
            // is 0 and root[2] becomes 0.
            for (int k = 0; k < n; ++k) {
                if (workMask.data[static_cast<size_t>(neighbours[k])] == value) {
                    int32_t j = neighbours[k];
                    while (root[static_cast<size_t>(j)] != j) {
                        const int32_t next = root[static_cast<size_t>(j)];
                        root[static_cast<size_t>(j)] = best;
                        j = next;
                    }
                    root[static_cast<size_t>(j)] = best;
                }
            }
        }
    }
    std::vector<int32_t> size(count, 0);
    std::vector<uint8_t> touchesHard(count, 0);
    for (size_t p = 0; p < count; ++p) {
        const int32_t r = find(static_cast<int32_t>(p));
        root[p] = r;
        ++size[static_cast<size_t>(r)];
        const uint8_t t = workTrimap.data[p];
        if (t == 0 || t == 255) {
            touchesHard[static_cast<size_t>(r)] = 1;
        }
    }
    // The divisors must not be 0; ParamsUsable checks this when the clean-up is enabled. With
    // 10000 pixels and a divisor of 100, a region of 99 flips and one of 100 stays. A limit of 1
    // removes nothing, since a region has at least one pixel.
    const int64_t area = static_cast<int64_t>(count);
    const int64_t islandLimit = std::max<int64_t>(area / foregroundIslandDivisor, 1);
    const int64_t holeLimit = std::max<int64_t>(area / backgroundHoleDivisor, 1);
    // Decisions read the old mask and write here, so flipping one region cannot affect the verdict
    // on another.
    std::vector<uint8_t> newValue(workMask.data);
    for (size_t p = 0; p < count; ++p) {
        if (root[p] != static_cast<int32_t>(p) || touchesHard[p]) {
            continue;
        }
        const uint8_t value = workMask.data[p];
        if (value == 255 && size[p] < islandLimit) {
            newValue[p] = 0;
        } else if (value == 0 && size[p] < holeLimit) {
            newValue[p] = 255;
        }
    }
    for (size_t p = 0; p < count; ++p) {
        workMask.data[p] = newValue[static_cast<size_t>(root[p])];
    }
}

// Works on the cropped and perhaps reduced copy, then pastes the result into the full-size mask.
// On status 1 or 2 the mask is left as it came in. With no rounds there is no cut, and the
// incoming mask still goes through clean-up and paste.
int32_t SegmentCutout(const CutoutParams& params, const Plane& colour, const Plane& trimap, Plane& mask, Rect& rect) {
    if (trimap.PixelCount() == 0) {
        return 1;
    }
    WorkRegion work;
    if (!PrepareWorkRegion(colour, trimap, mask, work, rect, params.cropMargin, params.reduce != 0,
                           params.maxWorkSize)) {
        return 2;
    }
    {
        GridGraph graph(work.colour.height, work.colour.width);
        // Computed once, before any solve, because solving changes the residuals it is summed
        // from.
        const float hardWeight = SetNeighbourWeights(work.colour, graph, params.smoothness);
        // A repetition after a completed solve reproduces the previous cut (nothing is left in
        // the active queue to re-root), so rounds beyond the second cannot change the mask.
        const int32_t rounds = std::clamp(params.iterations, 0, 2);
        Mixture foreground;
        Mixture background;
        for (int32_t i = 0; i < rounds; ++i) {
            LearnColourModels(work.colour, work.trimap, params.foregroundComponents, params.backgroundComponents,
                              params.maxSamples, foreground, background);
            SetTerminalWeights(work.colour, work.trimap, graph, foreground, background, hardWeight);
            LabelFromCut(work.mask, work.trimap, graph, i == 0, params.mode);
        }
    }
    if (params.removeSmallRegions) {
        RemoveSmallRegions(work.mask, work.trimap, params.foregroundIslandDivisor, params.backgroundHoleDivisor);
    }
    PasteMask(work.mask, mask, rect, params.reduce != 0);
    // Interpolation in PasteMask can spill over known pixels, and pixels outside rect were never
    // written. The unknown pixels all lie inside rect, so this settles the rest.
    for (size_t p = 0; p < trimap.PixelCount(); ++p) {
        const uint8_t t = trimap.data[p];
        if (t == 0 || t == 255) {
            mask.data[p] = t;
        }
    }
    return 0;
}

// Work size and divisors matter only when their step is switched on. A negative smoothness would
// give negative weights, which the graph reads as no capacity or, at -1, as a missing edge. The
// iteration count needs no test because SegmentCutout clamps it.
bool ParamsUsable(const CutoutParams& params) {
    if (params.cropMargin < 0 || params.alphaBorderRadius < 0) {
        return false;
    }
    if (params.reduce && params.maxWorkSize < 1) {
        return false;
    }
    if (params.removeSmallRegions && (params.foregroundIslandDivisor < 1 || params.backgroundHoleDivisor < 1)) {
        return false;
    }
    if (!std::isfinite(params.smoothness) || params.smoothness < 0.0f) {
        return false;
    }
    return true;
}

namespace {

// Splits the label image into colour and trimap, takes the starting mask from the result's alpha,
// and runs SegmentCutout. A radius of 0 writes back only labels and alpha; otherwise a band around
// the mask edge is matted first and colours are written too. Unusable input returns before either
// image is touched.
void RunCutout(CutoutImage* labelImage, CutoutImage* resultImage, const CutoutParams* params) {
    if (labelImage == nullptr || resultImage == nullptr || params == nullptr) {
        return;
    }
    const int32_t width = labelImage->width;
    const int32_t height = labelImage->height;
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxPixels) {
        return;
    }
    if (labelImage->data == nullptr || resultImage->data == nullptr || !ParamsUsable(*params)) {
        return;
    }
    uint8_t* labels = labelImage->data;
    uint8_t* result = resultImage->data;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);

    Plane colour(width, height, 3);
    Plane trimap(width, height, 1);
    Plane mask(width, height, 1);
    for (size_t p = 0; p < pixels; ++p) {
        const uint8_t* in = labels + p * 4;
        std::memcpy(colour.data.data() + p * 3, in, 3);
        const uint8_t label = in[3];
        // 64 and 192 are the labels written below for settled pixels, so a later call treats them
        // as known; values outside these four count as unknown.
        trimap.data[p] = (label == 0 || label == 64) ? 0 : ((label == 192 || label == 255) ? 255 : 128);
        mask.data[p] = result[p * 4 + 3];
    }

    Rect rect{width, height, 0, 0};
    SegmentCutout(*params, colour, trimap, mask, rect);

    const int64_t m = params->alphaBorderRadius;
    if (m == 0) {
        for (size_t p = 0; p < pixels; ++p) {
            if (labels[p * 4 + 3] == 128) {
                // A mask value of 255 gives label 192 and alpha 255. The threshold is 129, so a
                // value of exactly 128 gets label 64.
                labels[p * 4 + 3] = mask.data[p] >= 129 ? 192 : 64;
                result[p * 4 + 3] = mask.data[p];
            }
        }
        return;
    }

    // Border region: the work rectangle widened by m, last image column and row excluded.
    const int64_t left = std::max<int64_t>(rect.x - m, 0);
    const int64_t top = std::max<int64_t>(rect.y - m, 0);
    const int64_t right = std::min<int64_t>(left + rect.w + 2 * m, width - 1);
    const int64_t bottom = std::min<int64_t>(top + rect.h + 2 * m, height - 1);
    Rect region;
    region.x = static_cast<int32_t>(left);
    region.y = static_cast<int32_t>(top);
    region.w = static_cast<int32_t>(std::max<int64_t>(right - left, 0));
    region.h = static_cast<int32_t>(std::max<int64_t>(bottom - top, 0));

    for (int32_t y = region.y; y < region.y + region.h; ++y) {
        for (int32_t x = region.x; x < region.x + region.w; ++x) {
            const size_t p = static_cast<size_t>(y) * width + x;
            const uint8_t label = labels[p * 4 + 3];
            // Labels 0 and 255 keep their value, while the other pixels get 64 or 192 from the
            // mask, so MarkBorderBand can tell the two kinds apart. The loop after it folds them
            // back to 0 and 255.
            trimap.data[p] = (label == 255 || label == 0) ? label : (mask.data[p] >= 128 ? 192 : 64);
        }
    }
    MarkBorderBand(trimap, static_cast<int32_t>(std::min<int64_t>(m, std::numeric_limits<int32_t>::max())), region);
    for (int32_t y = region.y; y < region.y + region.h; ++y) {
        for (int32_t x = region.x; x < region.x + region.w; ++x) {
            uint8_t& t = trimap.data[static_cast<size_t>(y) * width + x];
            t = t > 128 ? 255 : (t < 128 ? 0 : 128);
        }
    }
    Plane estimate(width, height, 3);
    // The mask goes in as the alpha plane, and the loop below reads the alpha back from it.
    MatteBorder(colour, mask, trimap, estimate);

    for (int32_t y = region.y; y < region.y + region.h; ++y) {
        for (int32_t x = region.x; x < region.x + region.w; ++x) {
            const size_t p = static_cast<size_t>(y) * width + x;
            uint8_t* in = labels + p * 4;
            uint8_t* out = result + p * 4;
            const uint8_t alpha = mask.data[p];
            // Settled first, so the tests below see 64 or 192 here and choose by alpha.
            if (in[3] == 128) {
                in[3] = alpha >= 129 ? 192 : 64;
                out[3] = alpha;
            }
            if (in[3] == 0 || in[3] == 255) {
                std::memcpy(out, in, 3);
            } else if (alpha == 0 || alpha == 255) {
                std::memcpy(out, in, 3);
                out[3] = alpha;
            } else {
                // For partial alpha, the estimate replaces the result's colour only if it is
                // strictly closer to the input. With summed channel differences of 30 for the
                // current colour and 12 for the estimate, the estimate wins; a tie keeps the
                // current one.
                const uint8_t* e = estimate.data.data() + p * 3;
                int32_t current = 0;
                int32_t estimated = 0;
                for (int c = 0; c < 3; ++c) {
                    current += std::abs(static_cast<int32_t>(out[c]) - in[c]);
                    estimated += std::abs(static_cast<int32_t>(e[c]) - in[c]);
                }
                if (estimated < current) {
                    std::memcpy(out, e, 3);
                }
            }
        }
    }
}

}  // namespace

}  // namespace cutout_reference

namespace cutout_reference {

// The straightforward implementation of the whole call, kept to check that the library's fast
// paths produce the same bytes.
int32_t DoCutout(CutoutImage* labelImage, CutoutImage* resultImage, const CutoutParams* params) {
    // The planes and vectors can throw when memory runs out, and nothing may escape to the caller.
    // RunCutout writes to the two images only in its final loops, after its last allocating call,
    // so a throw leaves them unchanged. The return value is 0 in each case and does not tell
    // success from refusal.
    try {
        RunCutout(labelImage, resultImage, params);
    } catch (...) {
    }
    return 0;
}

}  // namespace cutout_reference
