// The exported entry point, the segmentation driver and its work region: crop around the unknown
// pixels, optional box-average reduction, model-and-cut rounds, speck clean-up, bilinear paste
// back and the hard-label override.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>

#include "cutout_internal.h"

namespace cutout {

namespace {

// The caller's records describe at most an int32 byte count (capacity is int32), so larger
// images are not images this interface can carry.
constexpr int64_t kMaxPixels = std::numeric_limits<int32_t>::max() / 4;

void CopyView(const SourceView& source, const Rect& area, Plane& destination) {
    destination.Allocate(area.w, area.h, source.channels);
    const int32_t stride = source.pixelStride;
    const int32_t channels = source.channels;
    const uint8_t* map = source.map;
    for (int32_t row = 0; row < area.h; ++row) {
        uint8_t* out = destination.At(0, row);
        const uint8_t* in = source.Pixel(area.x, area.y + row);
        if (stride == channels && map == nullptr) {
            std::memcpy(out, in, static_cast<size_t>(area.w) * channels);
        } else if (channels == 3 && map == nullptr) {
            for (int32_t x = 0; x < area.w; ++x, in += stride, out += 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        } else if (channels == 1) {
            for (int32_t x = 0; x < area.w; ++x, in += stride) {
                *out++ = map != nullptr ? map[*in] : *in;
            }
        } else {
            for (int32_t x = 0; x < area.w; ++x) {
                for (int32_t c = 0; c < channels; ++c) {
                    *out++ = source.Value(area.x + x, area.y + row, c);
                }
            }
        }
    }
}

// Where each destination column or row takes its block: source range [first, end) and whether
// the block is clipped (then it is averaged over the pixels it has, not over bw * bh).
struct BlockSpan {
    int32_t first;
    int32_t end;
    bool clipped;
};

// Block starts floor(f * i) in single precision, as the definition computes them. The last
// column takes what is left of the row. Inner blocks always fit in exact arithmetic; the clip
// only guards the rounding of f * i, and never changes a block that fits.
void BlockSpans(int32_t sourceSize, int32_t destinationSize, bool lastTakesRest, std::vector<BlockSpan>& spans) {
    const float f = static_cast<float>(sourceSize) / static_cast<float>(destinationSize);
    const int32_t block = static_cast<int32_t>(std::ceil(f));
    spans.resize(static_cast<size_t>(destinationSize));
    for (int32_t i = 0; i < destinationSize; ++i) {
        const int32_t first = static_cast<int32_t>(std::floor(f * static_cast<float>(i)));
        const bool last = lastTakesRest && i == destinationSize - 1;
        const int32_t end = last ? sourceSize : std::min(first + block, sourceSize);
        spans[static_cast<size_t>(i)] = {first, end, last || first + block > sourceSize};
    }
}

// Box averaging of the area of the source to the destination's preset width and height. For
// each destination row, the block's source rows are first summed per source column; each
// destination pixel then adds up its block's columns. Integer sums, so the order is free.
template <int kChannels, bool kMapped>
void ShrinkBlocks(const SourceView& source, const Rect& area, Plane& destination) {
    const int32_t dw = destination.width;
    const int32_t dh = destination.height;
    const int32_t bw = static_cast<int32_t>(std::ceil(static_cast<float>(area.w) / static_cast<float>(dw)));
    const int32_t bh = static_cast<int32_t>(std::ceil(static_cast<float>(area.h) / static_cast<float>(dh)));
    std::vector<BlockSpan> columns;
    std::vector<BlockSpan> rows;
    BlockSpans(area.w, dw, true, columns);
    BlockSpans(area.h, dh, false, rows);
    const int32_t stride = source.pixelStride;
    const uint8_t* map = source.map;
    std::vector<int32_t> columnSums(static_cast<size_t>(area.w) * kChannels);
    for (int32_t j = 0; j < dh; ++j) {
        const BlockSpan& row = rows[static_cast<size_t>(j)];
        std::fill(columnSums.begin(), columnSums.end(), 0);
        for (int32_t y = row.first; y < row.end; ++y) {
            const uint8_t* p = source.Pixel(area.x, area.y + y);
            int32_t* sum = columnSums.data();
            for (int32_t x = 0; x < area.w; ++x, p += stride, sum += kChannels) {
                for (int c = 0; c < kChannels; ++c) {
                    sum[c] += kMapped ? map[p[c]] : p[c];
                }
            }
        }
        uint8_t* out = destination.At(0, j);
        for (int32_t i = 0; i < dw; ++i, out += kChannels) {
            const BlockSpan& column = columns[static_cast<size_t>(i)];
            const int32_t divisor =
                column.clipped || row.clipped ? (column.end - column.first) * (row.end - row.first) : bw * bh;
            int32_t sum[kChannels] = {};
            for (int32_t x = column.first; x < column.end; ++x) {
                for (int c = 0; c < kChannels; ++c) {
                    sum[c] += columnSums[static_cast<size_t>(x) * kChannels + static_cast<size_t>(c)];
                }
            }
            for (int c = 0; c < kChannels; ++c) {
                out[c] = static_cast<uint8_t>(divisor > 0 ? sum[c] / divisor : 0);
            }
        }
    }
}

// The bytes of a trimap view that are hard (0 or 255 once mapped): at most four for the views
// the library uses (the label image has four). Comparing with them directly, a row test needs
// no table look-up and the compiler vectorises it; more hard values fall back to the look-up.
class HardValues {
public:
    explicit HardValues(const uint8_t* map) {
        for (int v = 0; v < 256; ++v) {
            const uint8_t t = map != nullptr ? map[v] : static_cast<uint8_t>(v);
            if (t == 0 || t == 255) {
                if (count_ == 4) {
                    count_ = 5;
                    break;
                }
                values_[count_++] = static_cast<uint8_t>(v);
            }
        }
        for (int i = count_; i > 0 && i < 4; ++i) {
            values_[i] = values_[0];
        }
    }

    // Whether any of the width values at row (stride bytes apart) is unknown.
    template <typename UnknownAt>
    bool AnyUnknown(const uint8_t* row, int32_t width, int32_t stride, const UnknownAt& unknownAt) const {
        if (count_ == 0) {
            return width > 0;
        }
        if (count_ <= 4 && stride == 4) {
            return ScanPixels(row, width);
        }
        if (count_ <= 4 && stride == 1) {
            return Scan<1>(row, width);
        }
        bool any = false;
        for (int32_t x = 0; x < width; ++x) {
            any |= unknownAt(row + static_cast<size_t>(x) * stride);
        }
        return any;
    }

private:
    bool Unknown(uint8_t v) const { return v != values_[0] && v != values_[1] && v != values_[2] && v != values_[3]; }

    // One byte of every 4-byte pixel (the label): label rows are long runs of one hard value, so
    // two pixels at a time are compared with the last pair of equal hard labels, one load and
    // one compare for both; only where the run breaks are the labels tested one by one. The
    // word of the last pair would reach past the row's last byte, so it is tested alone.
    bool ScanPixels(const uint8_t* row, int32_t width) const {
        static constexpr uint8_t kLabelBytes[8] = {255, 0, 0, 0, 255, 0, 0, 0};
        uint64_t labelMask;
        std::memcpy(&labelMask, kLabelBytes, sizeof labelMask);
        uint64_t run = ~labelMask;  // no masked word equals it
        int32_t x = 0;
        for (; x + 2 < width; x += 2) {
            const uint8_t* pair = row + static_cast<size_t>(x) * 4;
            uint64_t word;
            std::memcpy(&word, pair, sizeof word);
            word &= labelMask;
            if (word == run) {
                continue;
            }
            if (Unknown(pair[0]) || Unknown(pair[4])) {
                return true;
            }
            if (pair[0] == pair[4]) {
                run = word;
            }
        }
        for (; x < width; ++x) {
            if (Unknown(row[static_cast<size_t>(x) * 4])) {
                return true;
            }
        }
        return false;
    }

    template <int kStride>
    bool Scan(const uint8_t* row, int32_t width) const {
        const uint8_t h0 = values_[0];
        const uint8_t h1 = values_[1];
        const uint8_t h2 = values_[2];
        const uint8_t h3 = values_[3];
        auto unknown = [&](int32_t x) {
            const uint8_t v = row[static_cast<size_t>(x) * kStride];
            return static_cast<uint8_t>((v != h0) & (v != h1) & (v != h2) & (v != h3));
        };
        // Blocks of a fixed 16 values, which the compiler turns into vector compares.
        uint8_t any = 0;
        int32_t x = 0;
        for (; x + 16 <= width; x += 16) {
            uint8_t block = 0;
            for (int32_t i = 0; i < 16; ++i) {
                block |= unknown(x + i);
            }
            any |= block;
        }
        for (; x < width; ++x) {
            any |= unknown(x);
        }
        return any != 0;
    }

    uint8_t values_[4] = {};
    int count_ = 0;
};

void ShrinkView(const SourceView& source, const Rect& area, Plane& destination) {
    destination.Allocate(destination.width, destination.height, source.channels);
    if (source.channels == 3) {
        if (source.map != nullptr) {
            ShrinkBlocks<3, true>(source, area, destination);
        } else {
            ShrinkBlocks<3, false>(source, area, destination);
        }
    } else if (source.map != nullptr) {
        ShrinkBlocks<1, true>(source, area, destination);
    } else {
        ShrinkBlocks<1, false>(source, area, destination);
    }
}

}  // namespace

void ShrinkImage(const Plane& source, Plane& destination) {
    ShrinkView(SourceView::Of(source), Rect{0, 0, source.width, source.height}, destination);
}

void ShrinkMask(const Plane& source, Plane& destination) {
    ShrinkView(SourceView::Of(source), Rect{0, 0, source.width, source.height}, destination);
}

bool PrepareWorkRegion(const SourceView& colour,
                       const SourceView& trimap,
                       const SourceView& mask,
                       WorkRegion& work,
                       Rect& rect,
                       int32_t cropMargin,
                       bool reduce,
                       int32_t maxWorkSize) {
    const int32_t width = trimap.width;
    const int32_t height = trimap.height;
    int32_t minX = width;
    int32_t minY = height;
    int32_t maxX = 0;
    int32_t maxY = 0;
    const auto unknownAt = [&trimap](const uint8_t* p) {
        const uint8_t t = trimap.map != nullptr ? trimap.map[*p] : *p;
        return t != 0 && t != 255;
    };
    const HardValues hard(trimap.map);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = trimap.Pixel(0, y);
        // Branch-free test of the whole row first: most rows hold no unknown pixel.
        if (!hard.AnyUnknown(row, width, trimap.pixelStride, unknownAt)) {
            continue;
        }
        int32_t first = 0;
        while (!unknownAt(row + static_cast<size_t>(first) * trimap.pixelStride)) {
            ++first;
        }
        int32_t last = width - 1;
        while (!unknownAt(row + static_cast<size_t>(last) * trimap.pixelStride)) {
            --last;
        }
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
        minY = std::min(minY, y);
        maxY = y;
    }
    rect.x = minX;
    rect.y = minY;
    if (minX > maxX || minY > maxY) {
        return false;
    }
    const int64_t c = cropMargin;
    const int64_t left = std::max<int64_t>(minX - c, 0);
    const int64_t top = std::max<int64_t>(minY - c, 0);
    const int64_t right = std::min<int64_t>(maxX + c, width - 1);
    const int64_t bottom = std::min<int64_t>(maxY + c, height - 1);
    rect.x = static_cast<int32_t>(left);
    rect.y = static_cast<int32_t>(top);
    rect.w = static_cast<int32_t>(right - left + 1);
    rect.h = static_cast<int32_t>(bottom - top + 1);

    const int32_t longest = std::max(rect.w, rect.h);
    if (reduce && longest >= maxWorkSize) {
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
        for (Plane* plane : {&work.colour, &work.trimap, &work.mask}) {
            plane->width = dw;
            plane->height = dh;
        }
        ShrinkView(colour, rect, work.colour);
        ShrinkView(trimap, rect, work.trimap);
        for (uint8_t& t : work.trimap.data) {
            t = t > 128 ? 255 : (t < 128 ? 0 : 128);
        }
        ShrinkView(mask, rect, work.mask);
    } else {
        CopyView(colour, rect, work.colour);
        CopyView(trimap, rect, work.trimap);
        CopyView(mask, rect, work.mask);
    }
    return true;
}

bool PrepareWorkRegion(const Plane& colour,
                       const Plane& trimap,
                       const Plane& mask,
                       WorkRegion& work,
                       Rect& rect,
                       int32_t cropMargin,
                       bool reduce,
                       int32_t maxWorkSize) {
    return PrepareWorkRegion(SourceView::Of(colour), SourceView::Of(trimap), SourceView::Of(mask), work, rect,
                             cropMargin, reduce, maxWorkSize);
}

void PasteMask(const Plane& workMask, Plane& mask, const Rect& rect, bool reduce) {
    const int32_t dw = workMask.width;
    const int32_t dh = workMask.height;
    if (reduce && (dw != rect.w || dh != rect.h)) {
        // Sample positions depend on the column or the row only: computed once per column and
        // per row, with the same single-precision operations.
        struct Tap {
            int32_t a;  // lower sample (clamped; see below)
            int32_t b;  // upper sample
            float f;
        };
        auto taps = [](int32_t count, int32_t samples) {
            std::vector<Tap> t(static_cast<size_t>(count));
            const float q = static_cast<float>(samples) / static_cast<float>(count);
            for (int32_t i = 0; i < count; ++i) {
                const float s = q * static_cast<float>(i);
                int32_t i0 = static_cast<int32_t>(std::floor(s));
                float f = s - static_cast<float>(i0);
                if (i0 + 1 == samples) {
                    i0 -= 1;
                    f = 1.0f;
                }
                // With a work size of 1 the lower sample index is -1 and carries weight 0; read
                // sample 0 there instead, which gives the same value.
                t[static_cast<size_t>(i)] = {std::max(i0, 0), i0 + 1, f};
            }
            return t;
        };
        const std::vector<Tap> columns = taps(rect.w, dw);
        const std::vector<Tap> rows = taps(rect.h, dh);
        for (int32_t i = 0; i < rect.h; ++i) {
            const Tap& ty = rows[static_cast<size_t>(i)];
            const float fy = ty.f;
            const uint8_t* rowA = workMask.At(0, ty.a);
            const uint8_t* rowB = workMask.At(0, ty.b);
            uint8_t* out = mask.At(rect.x, rect.y + i);
            for (int32_t j = 0; j < rect.w; ++j) {
                const Tap& tx = columns[static_cast<size_t>(j)];
                const float fx = tx.f;
                const float s00 = rowA[tx.a];
                const float s10 = rowA[tx.b];
                const float s01 = rowB[tx.a];
                const float s11 = rowB[tx.b];
                const float v = (fx * s10 + (1.0f - fx) * s00) * (1.0f - fy) + fy * (fx * s11 + (1.0f - fx) * s01);
                out[j] = v >= 128.0f ? 255 : 0;
            }
        }
        return;
    }
    for (int32_t row = 0; row < dh; ++row) {
        std::memcpy(mask.At(rect.x, rect.y + row), workMask.At(0, row), static_cast<size_t>(dw));
    }
}

void RemoveSmallRegions(Plane& workMask,
                        const Plane& workTrimap,
                        int32_t foregroundIslandDivisor,
                        int32_t backgroundHoleDivisor) {
    RegionScratch scratch;
    RemoveSmallRegions(workMask, workTrimap, foregroundIslandDivisor, backgroundHoleDivisor, scratch);
}

void RemoveSmallRegions(Plane& workMask,
                        const Plane& workTrimap,
                        int32_t foregroundIslandDivisor,
                        int32_t backgroundHoleDivisor,
                        RegionScratch& scratch) {
    const int32_t w = workMask.width;
    const int32_t h = workMask.height;
    const size_t count = workMask.PixelCount();
    std::vector<int32_t>& root = scratch.root;
    root.resize(count);  // every entry is written by the raster pass before it is read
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
    std::vector<int32_t>& size = scratch.size;
    std::vector<uint8_t>& touchesHard = scratch.touchesHard;
    size.assign(count, 0);
    touchesHard.assign(count, 0);
    for (size_t p = 0; p < count; ++p) {
        const int32_t r = find(static_cast<int32_t>(p));
        root[p] = r;
        ++size[static_cast<size_t>(r)];
        const uint8_t t = workTrimap.data[p];
        if (t == 0 || t == 255) {
            touchesHard[static_cast<size_t>(r)] = 1;
        }
    }
    const int64_t area = static_cast<int64_t>(count);
    const int64_t islandLimit = std::max<int64_t>(area / foregroundIslandDivisor, 1);
    const int64_t holeLimit = std::max<int64_t>(area / backgroundHoleDivisor, 1);
    std::vector<uint8_t>& newValue = scratch.newValue;
    newValue.assign(workMask.data.begin(), workMask.data.end());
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

int32_t SegmentCutout(const CutoutParams& params,
                      const SourceView& colour,
                      const SourceView& trimap,
                      const SourceView& mask,
                      Rect& rect,
                      Workspace& workspace) {
    if (trimap.width <= 0 || trimap.height <= 0) {
        return 1;
    }
    WorkRegion& work = workspace.work;
    if (!PrepareWorkRegion(colour, trimap, mask, work, rect, params.cropMargin, params.reduce != 0,
                           params.maxWorkSize)) {
        return 2;
    }
    GridGraph& graph = workspace.graph;
    graph.Reset(work.colour.height, work.colour.width);
    const float hardWeight = SetNeighbourWeights(work.colour, graph, params.smoothness);
    // A repetition after a completed solve reproduces the previous cut (nothing is left in the
    // active queue to re-root), so rounds beyond the second cannot change the mask.
    const int32_t rounds = std::clamp(params.iterations, 0, 2);
    for (int32_t i = 0; i < rounds; ++i) {
        LearnColourModels(work.colour, work.trimap, params.foregroundComponents, params.backgroundComponents,
                          params.maxSamples, workspace.foreground, workspace.background);
        SetTerminalWeights(work.colour, work.trimap, graph, workspace.foreground, workspace.background, hardWeight);
        LabelFromCut(work.mask, work.trimap, graph, i == 0, params.mode);
    }
    if (params.removeSmallRegions) {
        RemoveSmallRegions(work.mask, work.trimap, params.foregroundIslandDivisor, params.backgroundHoleDivisor,
                           workspace.regions);
    }
    Plane& rectMask = workspace.rectMask;
    rectMask.Allocate(rect.w, rect.h, 1);
    PasteMask(work.mask, rectMask, Rect{0, 0, rect.w, rect.h}, params.reduce != 0);
    // Hard labels override the cut. Outside the rectangle every pixel is hard.
    for (int32_t y = 0; y < rect.h; ++y) {
        uint8_t* out = rectMask.At(0, y);
        const uint8_t* in = trimap.Pixel(rect.x, rect.y + y);
        for (int32_t x = 0; x < rect.w; ++x, in += trimap.pixelStride) {
            const uint8_t t = trimap.map != nullptr ? trimap.map[*in] : *in;
            if (t == 0 || t == 255) {
                out[x] = t;
            }
        }
    }
    return 0;
}

size_t Workspace::CapacityBytes() const {
    auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return bytes(work.colour.data) + bytes(work.trimap.data) + bytes(work.mask.data) + graph.CapacityBytes() +
           bytes(foreground) + bytes(background) + bytes(regions.root) + bytes(regions.size) +
           bytes(regions.touchesHard) + bytes(regions.newValue) + bytes(rectMask.data) + bytes(windowTrimap.data) +
           bytes(matte.band.data) + matte.index.capacity * sizeof(int32_t) + bytes(matte.alpha) +
           bytes(matte.estimate) + bytes(band.unknown) + bytes(band.pixels) + bytes(band.smoothed) +
           bytes(band.linkStart) + bytes(band.links) + bytes(band.buckets) + bytes(band.foregroundDistance) +
           bytes(band.backgroundDistance) + bytes(band.foregroundColour) + bytes(band.queue);
}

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

// Trimap value of a label byte: user or computed background 0, user or computed foreground
// 255, anything else unknown.
struct TrimapOfLabel {
    uint8_t map[256];
    TrimapOfLabel() {
        for (int i = 0; i < 256; ++i) {
            map[i] = (i == 0 || i == 64) ? 0 : ((i == 192 || i == 255) ? 255 : 128);
        }
    }
};
const TrimapOfLabel kTrimapOfLabel;

// Working buffers kept from one call to the next. The Edge clip calls again and again, on one
// thread, with work regions of similar size; fresh buffers on every call would be paged in anew
// each time. One workspace is kept: a call takes it, or makes a new one while another call holds
// it, and puts it back at its end unless the slot has been refilled meanwhile or the workspace
// has grown beyond kKeptBytes (a very large crop), in which case it is freed. What is kept lives
// until the library is unloaded.
constexpr size_t kKeptBytes = size_t{32} << 20;

class SpareWorkspace {
public:
    SpareWorkspace() = default;
    SpareWorkspace(const SpareWorkspace&) = delete;
    SpareWorkspace& operator=(const SpareWorkspace&) = delete;
    ~SpareWorkspace() { delete slot_.exchange(nullptr); }

    std::unique_ptr<Workspace> Take() {
        std::unique_ptr<Workspace> kept(slot_.exchange(nullptr));
        return kept ? std::move(kept) : std::make_unique<Workspace>();
    }
    void Give(std::unique_ptr<Workspace> workspace) {
        if (workspace->CapacityBytes() > kKeptBytes) {
            return;
        }
        Workspace* empty = nullptr;
        if (slot_.compare_exchange_strong(empty, workspace.get())) {
            workspace.release();
        }
    }

private:
    std::atomic<Workspace*> slot_{nullptr};
};
SpareWorkspace gSpareWorkspace;

// Holds a workspace for one call and gives it back on every path out of the call.
class WorkspaceLease {
public:
    WorkspaceLease() : workspace_(gSpareWorkspace.Take()) {}
    WorkspaceLease(const WorkspaceLease&) = delete;
    WorkspaceLease& operator=(const WorkspaceLease&) = delete;
    ~WorkspaceLease() { gSpareWorkspace.Give(std::move(workspace_)); }
    Workspace& operator*() { return *workspace_; }

private:
    std::unique_ptr<Workspace> workspace_;
};

// The whole call. Nothing is copied at full size: the steps read the caller's buffers in place,
// the segmentation works on the work rectangle and the alpha border on a window around its
// region. Both buffers are written only at the very end, after every allocation.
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
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    auto at = [rowBytes](uint8_t* buffer, int32_t x, int32_t y) {
        return buffer + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 4;
    };

    SourceView colour{labels, width, height, rowBytes, 4, 3, nullptr};
    SourceView trimap{labels + 3, width, height, rowBytes, 4, 1, kTrimapOfLabel.map};
    SourceView previousMask{result + 3, width, height, rowBytes, 4, 1, nullptr};
    WorkspaceLease lease;
    Workspace& workspace = *lease;
    Rect rect{width, height, 0, 0};
    const bool segmented = SegmentCutout(*params, colour, trimap, previousMask, rect, workspace) == 0;
    const Plane& rectMask = workspace.rectMask;
    // The mask after the segmentation: without an unknown pixel the previous alpha everywhere;
    // otherwise the new mask in the rectangle and the hard value outside it.
    auto maskAt = [&](int32_t x, int32_t y) -> uint8_t {
        if (!segmented) {
            return at(result, x, y)[3];
        }
        if (x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h) {
            return rectMask.At(x - rect.x, y - rect.y)[0];
        }
        return trimap.Value(x, y);
    };

    const int64_t m = params->alphaBorderRadius;
    if (m == 0) {
        // Only pixels of the rectangle can carry the label 128.
        for (int32_t y = rect.y; y < rect.y + rect.h; ++y) {
            for (int32_t x = rect.x; x < rect.x + rect.w; ++x) {
                uint8_t* in = at(labels, x, y);
                if (in[3] == 128) {
                    const uint8_t mask = maskAt(x, y);
                    in[3] = mask >= 129 ? 192 : 64;
                    at(result, x, y)[3] = mask;
                }
            }
        }
        return;
    }

    // Border region: the work rectangle widened by m, last image column and row excluded.
    const int64_t left = std::max<int64_t>(rect.x - m, 0);
    const int64_t top = std::max<int64_t>(rect.y - m, 0);
    const int64_t right = std::min<int64_t>(left + rect.w + 2 * m, width - 1);
    const int64_t bottom = std::min<int64_t>(top + rect.h + 2 * m, height - 1);
    if (right <= left || bottom <= top) {
        return;  // the border steps would change nothing
    }
    const Rect region{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                      static_cast<int32_t>(bottom - top)};
    // Every trimap-128 pixel lies in the region or in the last column or row of the rectangle,
    // so the alpha border's results in the region depend only on a window two pixels wider.
    Rect window;
    window.x = std::max(region.x - 2, 0);
    window.y = std::max(region.y - 2, 0);
    window.w = std::min(region.x + region.w + 2, width) - window.x;
    window.h = std::min(region.y + region.h + 2, height) - window.y;
    const Rect inner{region.x - window.x, region.y - window.y, region.w, region.h};

    Plane& windowTrimap = workspace.windowTrimap;
    windowTrimap.Allocate(window.w, window.h, 1);
    for (int32_t y = 0; y < window.h; ++y) {
        uint8_t* out = windowTrimap.At(0, y);
        const int32_t gy = window.y + y;
        const uint8_t* label = at(labels, window.x, gy) + 3;  // 4 bytes apart
        const bool rowInRegion = y >= inner.y && y < inner.y + inner.h;
        const int32_t regionBegin = rowInRegion ? inner.x : window.w;
        const int32_t regionEnd = rowInRegion ? inner.x + inner.w : window.w;
        for (int32_t x = 0; x < regionBegin; ++x) {
            out[x] = kTrimapOfLabel.map[label[static_cast<size_t>(x) * 4]];
        }
        for (int32_t x = regionBegin; x < regionEnd; ++x) {
            const uint8_t l = label[static_cast<size_t>(x) * 4];
            out[x] = l == 255 || l == 0 ? l : (maskAt(window.x + x, gy) >= 128 ? 192 : 64);
        }
        for (int32_t x = regionEnd; x < window.w; ++x) {
            out[x] = kTrimapOfLabel.map[label[static_cast<size_t>(x) * 4]];
        }
    }
    MarkBorderBand(windowTrimap, static_cast<int32_t>(std::min<int64_t>(m, std::numeric_limits<int32_t>::max())),
                   inner);
    for (int32_t y = inner.y; y < inner.y + inner.h; ++y) {
        uint8_t* row = windowTrimap.At(0, y);
        for (int32_t x = inner.x; x < inner.x + inner.w; ++x) {
            row[x] = row[x] > 128 ? 255 : (row[x] < 128 ? 0 : 128);
        }
    }
    const BandMatte& matte = workspace.matte;
    ComputeBandMatte(colour, window, windowTrimap, workspace.matte, workspace.band);

    for (int32_t y = inner.y; y < inner.y + inner.h; ++y) {
        const uint8_t* trimapRow = windowTrimap.At(0, y);
        const uint8_t* bandRow = matte.band.At(0, y);
        for (int32_t x = inner.x; x < inner.x + inner.w; ++x) {
            uint8_t* in = at(labels, window.x + x, window.y + y);
            uint8_t* out = at(result, window.x + x, window.y + y);
            const size_t k =
                bandRow[x] == 255 ? static_cast<size_t>(matte.index[static_cast<size_t>(y) * window.w + x]) : 0;
            // The border's alpha: soft for unknown pixels, the trimap value (0 or 255) elsewhere.
            const uint8_t a = bandRow[x] == 255 ? matte.alpha[k] : trimapRow[x];
            if (in[3] == 128) {
                in[3] = a >= 129 ? 192 : 64;
                out[3] = a;
            }
            if (in[3] == 0 || in[3] == 255) {
                std::memcpy(out, in, 3);
            } else if (a == 0 || a == 255) {
                std::memcpy(out, in, 3);
                out[3] = a;
            } else {
                // Partial alpha only on unknown pixels, whose estimate is kept per band pixel.
                const uint8_t* e = &matte.estimate[k * 3];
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

}  // namespace cutout

// Nothing may leave this function: it is called across a DLL boundary from a window procedure.
// Every working buffer is made before the caller's buffers are first written, so a failure
// (allocation included) leaves both buffers unchanged.
extern "C" CUTOUT_API int32_t CUTOUT_CALL DoCutout(CutoutImage* labelImage,
                                                   CutoutImage* resultImage,
                                                   const CutoutParams* params) {
    try {
        cutout::RunCutout(labelImage, resultImage, params);
    } catch (...) {
    }
    return 0;
}
