// Alpha border: widen the cut's boundary into a band and give every band pixel a soft alpha from
// its geodesic distances to the nearest foreground and background in a lightly smoothed image,
// together with an estimated foreground colour.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

#include "cutout_internal.h"

namespace cutout {

namespace {

constexpr int32_t kUnreached = std::numeric_limits<int32_t>::max();

// The carried colour is not stored in the entry: an entry is used only while its cost equals the
// pixel's distance, and then it is the pixel's last push, whose colour is the pixel's colour.
using QueueEntry = BandQueueEntry;

// Binary min-heap on cost. Ties are broken by these exact procedures (they decide which colour a
// pixel carries when two paths cost the same), so no library heap is used. The storage is the
// caller's, emptied first.
class CostQueue {
public:
    explicit CostQueue(std::vector<QueueEntry>& storage) : heap_(storage) { heap_.clear(); }
    bool Empty() const { return heap_.empty(); }
    void Push(const QueueEntry& entry) {
        heap_.push_back(entry);
        size_t hole = heap_.size() - 1;
        while (hole > 0) {
            const size_t parent = (hole - 1) / 2;
            if (!(heap_[parent].cost > entry.cost)) {
                break;
            }
            heap_[hole] = heap_[parent];
            hole = parent;
        }
        heap_[hole] = entry;
    }
    QueueEntry Pop() {
        const QueueEntry top = heap_.front();
        const QueueEntry last = heap_.back();
        heap_.pop_back();
        const size_t n = heap_.size();
        if (n == 0) {
            return top;
        }
        // The hole moves down to a leaf, always to the child of smaller cost (the right one on
        // equal costs). The choice is computed, not branched on: it is a coin toss to the
        // branch predictor.
        QueueEntry* const heap = heap_.data();
        size_t hole = 0;
        for (size_t right = 2; right < n; right = 2 * hole + 2) {
            const size_t child = right - static_cast<size_t>(heap[right].cost > heap[right - 1].cost);
            heap[hole] = heap[child];
            hole = child;
        }
        if (2 * hole + 1 < n) {  // a last, single child
            heap[hole] = heap[2 * hole + 1];
            hole = 2 * hole + 1;
        }
        while (hole > 0) {
            const size_t parent = (hole - 1) / 2;
            if (!(heap_[parent].cost > last.cost)) {
                break;
            }
            heap_[hole] = heap_[parent];
            hole = parent;
        }
        heap_[hole] = last;
        return top;
    }

private:
    std::vector<QueueEntry>& heap_;
};

// Number of leading positions i < n where a[i] == b[i], eight bytes at a time.
int32_t EqualPrefix(const uint8_t* a, const uint8_t* b, int32_t n) {
    int32_t i = 0;
    while (i + 8 <= n) {
        uint64_t wa;
        uint64_t wb;
        std::memcpy(&wa, a + i, 8);
        std::memcpy(&wb, b + i, 8);
        if (wa != wb) {
            break;
        }
        i += 8;
    }
    while (i < n && a[i] == b[i]) {
        ++i;
    }
    return i;
}

bool Movable(uint8_t a, uint8_t b) {
    return a != b && a != 0 && a != 255 && b != 0 && b != 255;
}

bool PassChangesBand(Plane& t, const Rect& r) {
    bool changed = false;
    // Horizontal sweep. A run of equal neighbours changes nothing and is skipped whole.
    for (int32_t y = r.y; y < r.y + r.h; ++y) {
        uint8_t* row = t.At(0, y);
        const int32_t end = r.x + r.w - 1;  // pairs (x, x + 1) for x < end
        for (int32_t x = r.x; x < end;) {
            x += EqualPrefix(row + x, row + x + 1, end - x);
            if (x >= end) {
                break;
            }
            if (Movable(row[x], row[x + 1])) {
                row[x] = row[x + 1] = 128;
                changed = true;
                x += 2;
            } else {
                x += 1;
            }
        }
    }
    // Vertical sweep. Columns are independent, so they advance together row by row; a column
    // whose pair changed skips the next row's pair.
    std::vector<uint8_t> skip(static_cast<size_t>(std::max(r.w, 0)) + 8, 0);
    for (int32_t y = r.y; y < r.y + r.h - 1; ++y) {
        uint8_t* row = t.At(r.x, y);
        uint8_t* below = t.At(r.x, y + 1);
        for (int32_t x = 0; x < r.w;) {
            if (x + 8 <= r.w) {
                uint64_t wa;
                uint64_t wb;
                uint64_t ws;
                std::memcpy(&wa, row + x, 8);
                std::memcpy(&wb, below + x, 8);
                std::memcpy(&ws, skip.data() + x, 8);
                if (wa == wb && ws == 0) {
                    x += 8;
                    continue;
                }
            }
            uint8_t& s = skip[static_cast<size_t>(x)];
            if (s) {
                s = 0;
            } else if (Movable(row[x], below[x])) {
                row[x] = below[x] = 128;
                changed = true;
                s = 1;
            }
            ++x;
        }
    }
    return changed;
}

// Spatial taps g(0), g(1) of sigma 1: the first tap below the cutoff 0.5 is g(1), so the kernel
// is 3 x 3. Single precision, not normalised (the weighted mean divides by the weight sum).
void SpatialTaps(float taps[2]) {
    const float sigma = 1.0f;
    const float scale = sigma * std::sqrt(6.2831855f);
    for (int i = 0; i < 2; ++i) {
        taps[i] = ExpF(-static_cast<float>(i * i) / (2.0f * sigma * sigma)) / scale;
    }
}

// The band of a window: B per window pixel (255 unknown, 128 known next to unknown along a row
// or column, 0 elsewhere) and the band pixels (B != 0) in raster order with their index. The
// storage belongs to the caller.
struct Band {
    int32_t width;
    int32_t height;
    Plane& map;
    std::vector<int32_t>& pixels;  // window index of each band pixel, raster order
    IndexBuffer& index;            // band index, valid only where map != 0
};

// The passes keep the image's column range 1..W-2 and row range 1..H-2; pixels outside the
// window count as known. Only the neighbours of unknown pixels are visited: a known pixel is
// marked exactly when a row or column neighbour is unknown.
void BuildBand(const Plane& trimap,
               const Rect& window,
               int32_t imageWidth,
               int32_t imageHeight,
               Band& band,
               std::vector<int32_t>& unknown) {
    const int32_t w = trimap.width;
    const int32_t h = trimap.height;
    band.map.Allocate(w, h, 1);
    unknown.clear();
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = trimap.At(0, y);
        const uint8_t* p = row;
        const uint8_t* end = row + w;
        while ((p = static_cast<const uint8_t*>(std::memchr(p, 128, static_cast<size_t>(end - p)))) != nullptr) {
            const int32_t x = static_cast<int32_t>(p - row);
            unknown.push_back(y * w + x);
            band.map.data[static_cast<size_t>(y) * w + x] = 255;
            ++p;
        }
    }
    uint8_t* b = band.map.data.data();
    const int32_t firstX = std::max(1 - window.x, 0);
    const int32_t endX = std::min(imageWidth - 1 - window.x, w);
    const int32_t firstY = std::max(1 - window.y, 0);
    const int32_t endY = std::min(imageHeight - 1 - window.y, h);
    for (const int32_t i : unknown) {
        const int32_t x = i % w;
        const int32_t y = i / w;
        for (const int32_t nx : {x - 1, x + 1}) {
            if (nx >= firstX && nx < endX && b[i - x + nx] == 0) {
                b[i - x + nx] = 128;
            }
        }
        for (const int32_t ny : {y - 1, y + 1}) {
            if (ny >= firstY && ny < endY && b[ny * w + x] == 0) {
                b[ny * w + x] = 128;
            }
        }
    }
    // Band pixels in raster order (the seeds are queued in that order).
    band.pixels.clear();
    const size_t count = trimap.PixelCount();
    band.index.Reserve(count);
    for (size_t p = 0; p < count;) {
        if (p + 8 <= count) {
            uint64_t word;
            std::memcpy(&word, b + p, 8);
            if (word == 0) {
                p += 8;
                continue;
            }
        }
        if (b[p] != 0) {
            band.index[p] = static_cast<int32_t>(band.pixels.size());
            band.pixels.push_back(static_cast<int32_t>(p));
        }
        ++p;
    }
}

// Smoothed colour of every band pixel (3 bytes per band pixel).
void SmoothBandPixels(const SourceView& image, const Rect& window, const Band& band, std::vector<uint8_t>& smoothed) {
    float taps[2];
    SpatialTaps(taps);
    float kernel[3][3];
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            kernel[dy + 1][dx + 1] = taps[std::abs(dx)] * taps[std::abs(dy)];
        }
    }
    // The range factor depends only on D in -255..255.
    float range[511];
    for (int d = -255; d <= 255; ++d) {
        range[d + 255] = ExpF(-static_cast<float>(d) / 16384.0f);
    }
    smoothed.resize(band.pixels.size() * 3);
    for (size_t k = 0; k < band.pixels.size(); ++k) {
        const int32_t gx = window.x + band.pixels[k] % band.width;
        const int32_t gy = window.y + band.pixels[k] / band.width;
        const uint8_t* c0 = image.Pixel(gx, gy);
        // The kernel's rows and columns, clamped to the image.
        const uint8_t* rows[3];
        size_t columns[3];
        for (int i = 0; i < 3; ++i) {
            rows[i] = image.Pixel(0, std::clamp(gy + i - 1, 0, image.height - 1));
            columns[i] = static_cast<size_t>(std::clamp(gx + i - 1, 0, image.width - 1)) *
                         static_cast<size_t>(image.pixelStride);
        }
        float sum[3] = {0, 0, 0};
        float weightSum = 0.0f;
        for (int dy = -1; dy <= 1; ++dy) {
            const uint8_t* row = rows[dy + 1];
            for (int dx = -1; dx <= 1; ++dx) {
                const uint8_t* c = row + columns[dx + 1];
                int32_t d = static_cast<int32_t>(c0[0]) - c[0];
                d = std::max(d, static_cast<int32_t>(c0[1]) - c[1]);
                d = std::max(d, static_cast<int32_t>(c0[2]) - c[2]);
                const float weight = range[d + 255] * kernel[dy + 1][dx + 1];
                weightSum += weight;
                for (int ch = 0; ch < 3; ++ch) {
                    sum[ch] += weight * static_cast<float>(c[ch]);
                }
            }
        }
        for (int ch = 0; ch < 3; ++ch) {
            const float value = std::clamp(sum[ch] / weightSum, 0.0f, 255.0f);
            smoothed[k * 3 + ch] = static_cast<uint8_t>(value);
        }
    }
}

// For every band pixel, its links to each of its eight neighbours (row-major from the top left)
// that is an unknown pixel (trimap 128) inside the window: the neighbour's band index and the
// step cost between their smoothed colours, trunc(sqrt q) + 2 for the integer sum q of the
// squared channel differences. Pixel k's links are links[start[k]] up to links[start[k + 1]].
// Both propagations walk the same links, so the costs are computed once.
void LinkUnknownNeighbours(const Plane& trimap,
                           const Band& band,
                           const std::vector<uint8_t>& smoothed,
                           std::vector<int32_t>& start,
                           std::vector<BandLink>& links) {
    const int32_t w = band.width;
    const int32_t h = band.height;
    const size_t n = band.pixels.size();
    start.resize(n + 1);
    links.clear();
    links.reserve(n * 8);  // at most eight per pixel: no reallocation below
    for (size_t k = 0; k < n; ++k) {
        start[k] = static_cast<int32_t>(links.size());
        const int32_t p = band.pixels[k];
        const int32_t x = p % w;
        const int32_t y = p / w;
        const uint8_t* s0 = &smoothed[k * 3];
        for (int dy = -1; dy <= 1; ++dy) {
            if (y + dy < 0 || y + dy >= h) {
                continue;
            }
            for (int dx = -1; dx <= 1; ++dx) {
                const int32_t q = p + dy * w + dx;
                if ((dx == 0 && dy == 0) || x + dx < 0 || x + dx >= w || trimap.data[static_cast<size_t>(q)] != 128) {
                    continue;
                }
                const int32_t m = band.index[static_cast<size_t>(q)];
                const uint8_t* s1 = &smoothed[static_cast<size_t>(m) * 3];
                int32_t sq = 0;
                for (int c = 0; c < 3; ++c) {
                    const int32_t d = static_cast<int32_t>(s0[c]) - s1[c];
                    sq += d * d;
                }
                // q < 2^18, so the float square root truncates to the same integer.
                const int32_t step = (sq == 0 ? 0 : static_cast<int32_t>(std::sqrt(static_cast<float>(sq)))) + 2;
                links.push_back(BandLink{m, step});
            }
        }
    }
    start[n] = static_cast<int32_t>(links.size());
}

// Saturates instead of wrapping on paths longer than any real band.
int32_t AddStep(int32_t cost, int32_t step) {
    return static_cast<int32_t>(std::min<int64_t>(int64_t{cost} + step, kUnreached));
}

// Geodesic distances over the band with the carried colours: seeds are the band pixels whose
// trimap is seedValue (their band value is then 128); only trimap-128 pixels are reached. Which
// colour a pixel carries when two paths cost the same depends on the order in which the heap
// hands out equal costs, so this pass keeps the defined heap.
void PropagateWithColours(const Plane& trimap,
                          const Band& band,
                          const std::vector<int32_t>& start,
                          const std::vector<BandLink>& links,
                          const std::vector<uint8_t>& smoothed,
                          uint8_t seedValue,
                          std::vector<int32_t>& distance,
                          std::vector<uint8_t>& colours,
                          std::vector<QueueEntry>& queueStorage) {
    const size_t n = band.pixels.size();
    distance.assign(n, kUnreached);
    colours.assign(n * 3, 0);
    CostQueue queue(queueStorage);
    for (size_t k = 0; k < n; ++k) {
        if (trimap.data[static_cast<size_t>(band.pixels[k])] != seedValue) {
            continue;
        }
        distance[k] = 0;
        if (band.map.data[static_cast<size_t>(band.pixels[k])] == 128) {
            queue.Push(QueueEntry{static_cast<int32_t>(k), 0});
            std::memcpy(&colours[k * 3], &smoothed[k * 3], 3);
        }
    }
    while (!queue.Empty()) {
        const QueueEntry e = queue.Pop();
        const size_t k = static_cast<size_t>(e.pixel);
        if (e.cost != distance[k]) {
            continue;
        }
        const BandLink* end = links.data() + start[k + 1];
        for (const BandLink* link = links.data() + start[k]; link != end; ++link) {
            const int32_t cost = AddStep(e.cost, link->step);
            const size_t m = static_cast<size_t>(link->to);
            if (cost < distance[m]) {
                distance[m] = cost;
                std::memcpy(&colours[m * 3], &colours[k * 3], 3);
                queue.Push(QueueEntry{link->to, cost});
            }
        }
    }
}

// The same distances without colours. Only the distances are wanted, and shortest distances do
// not depend on the order in which equal costs are handed out, so a bucket queue does (Dial's
// algorithm): every step costs 2 to 443, so the queued costs always lie within kBuckets of the
// cost being taken. Entries are popped from their bucket last in, first out; stale ones (the
// pixel has since been reached more cheaply) are skipped.
void PropagateDistances(const Plane& trimap,
                        const Band& band,
                        const std::vector<int32_t>& start,
                        const std::vector<BandLink>& links,
                        uint8_t seedValue,
                        std::vector<int32_t>& distance,
                        std::vector<BucketEntry>& entries) {
    constexpr int32_t kBuckets = 512;
    static_assert(kBuckets > 443 + 2, "a step must not wrap around the buckets");
    const size_t n = band.pixels.size();
    distance.assign(n, kUnreached);
    entries.clear();
    int32_t head[kBuckets];
    std::fill(std::begin(head), std::end(head), -1);
    size_t queued = 0;
    auto push = [&](int32_t pixel, int32_t cost) {
        int32_t& first = head[cost & (kBuckets - 1)];
        entries.push_back(BucketEntry{pixel, first});
        first = static_cast<int32_t>(entries.size() - 1);
        ++queued;
    };
    for (size_t k = 0; k < n; ++k) {
        if (trimap.data[static_cast<size_t>(band.pixels[k])] != seedValue) {
            continue;
        }
        distance[k] = 0;
        if (band.map.data[static_cast<size_t>(band.pixels[k])] == 128) {
            push(static_cast<int32_t>(k), 0);
        }
    }
    for (int32_t current = 0; queued > 0; ++current) {
        int32_t& first = head[current & (kBuckets - 1)];
        while (first >= 0) {
            const BucketEntry e = entries[static_cast<size_t>(first)];
            first = e.next;
            --queued;
            const size_t k = static_cast<size_t>(e.pixel);
            if (distance[k] != current) {
                continue;
            }
            const BandLink* end = links.data() + start[k + 1];
            for (const BandLink* link = links.data() + start[k]; link != end; ++link) {
                const int32_t cost = AddStep(current, link->step);
                const size_t m = static_cast<size_t>(link->to);
                if (cost < distance[m]) {
                    distance[m] = cost;
                    push(link->to, cost);
                }
            }
        }
    }
}

}  // namespace

void MarkBorderBand(Plane& trimap, int32_t passes, const Rect& region) {
    // A pass that changes nothing leaves the trimap as it found it, so every later pass would do
    // the same: stopping there is exact and bounds the work for any pass count.
    for (int32_t pass = 0; pass < passes; ++pass) {
        if (!PassChangesBand(trimap, region)) {
            break;
        }
    }
}

void SigmoidTable(uint8_t table[256]) {
    for (int i = 0; i < 256; ++i) {
        const float x = (static_cast<float>(i) / 255.0f - 0.5f) * -10.0f;
        const float e = ExpF(x);
        const float f = 255.0f / (e + 1.0f);
        table[i] = static_cast<uint8_t>(std::floor(f));
    }
}

void ComputeBandMatte(const SourceView& image,
                      const Rect& window,
                      const Plane& trimap,
                      BandMatte& matte,
                      BandScratch& scratch) {
    Band band{trimap.width, trimap.height, matte.band, scratch.pixels, matte.index};
    BuildBand(trimap, window, image.width, image.height, band, scratch.unknown);
    std::vector<uint8_t>& smoothed = scratch.smoothed;
    SmoothBandPixels(image, window, band, smoothed);
    std::vector<uint8_t>& foregroundColour = scratch.foregroundColour;
    std::vector<int32_t>& foregroundDistance = scratch.foregroundDistance;
    std::vector<int32_t>& backgroundDistance = scratch.backgroundDistance;
    LinkUnknownNeighbours(trimap, band, smoothed, scratch.linkStart, scratch.links);
    PropagateWithColours(trimap, band, scratch.linkStart, scratch.links, smoothed, 255, foregroundDistance,
                         foregroundColour, scratch.queue);
    PropagateDistances(trimap, band, scratch.linkStart, scratch.links, 0, backgroundDistance, scratch.buckets);
    uint8_t sigmoid[256];
    SigmoidTable(sigmoid);
    const size_t n = band.pixels.size();
    matte.alpha.assign(n, 0);
    matte.estimate.assign(n * 3, 0);
    for (size_t k = 0; k < n; ++k) {
        const int32_t p = band.pixels[k];
        if (band.map.data[static_cast<size_t>(p)] != 255) {
            continue;  // known pixel: alpha is its trimap value, the estimate its input colour
        }
        const double df = foregroundDistance[k];
        const double db = backgroundDistance[k];
        const float a = static_cast<float>(1.0 - df / (df + db));
        const uint8_t alpha = sigmoid[static_cast<int32_t>(255.0f * a)];
        matte.alpha[k] = alpha;
        const uint8_t* in = image.Pixel(window.x + p % band.width, window.y + p / band.width);
        const uint8_t* s = &smoothed[k * 3];
        const uint8_t* f = &foregroundColour[k * 3];
        for (int c = 0; c < 3; ++c) {
            const int32_t v = (256 * f[c] + alpha * (static_cast<int32_t>(in[c]) - s[c])) / 256;
            matte.estimate[k * 3 + c] = static_cast<uint8_t>(v >= 255 ? 255 : (v <= 0 ? 0 : v));
        }
    }
}

void MatteBorderWindow(const SourceView& image,
                       const Rect& window,
                       const Plane& trimap,
                       Plane& alpha,
                       Plane& estimate) {
    BandMatte matte;
    BandScratch scratch;
    ComputeBandMatte(image, window, trimap, matte, scratch);
    for (int32_t y = 0; y < trimap.height; ++y) {
        for (int32_t x = 0; x < trimap.width; ++x) {
            const size_t p = static_cast<size_t>(y) * trimap.width + x;
            const uint8_t t = trimap.data[p];
            const bool unknown = matte.band.data[p] == 255;
            if (t == 255 || t == 0) {
                alpha.data[p] = t;
            } else if (t == 128) {
                alpha.data[p] = matte.alpha[static_cast<size_t>(matte.index[p])];
            }
            if (unknown) {
                std::memcpy(estimate.At(x, y), &matte.estimate[static_cast<size_t>(matte.index[p]) * 3], 3);
            } else {
                std::memcpy(estimate.At(x, y), image.Pixel(window.x + x, window.y + y), 3);
            }
        }
    }
}

void MatteBorder(const Plane& image, Plane& alpha, const Plane& trimap, Plane& estimate) {
    MatteBorderWindow(SourceView::Of(image), Rect{0, 0, image.width, image.height}, trimap, alpha, estimate);
}

void BuildBandMap(const Plane& trimap, Plane& band) {
    std::vector<int32_t> pixels;
    IndexBuffer index;
    std::vector<int32_t> unknown;
    Band b{trimap.width, trimap.height, band, pixels, index};
    BuildBand(trimap, Rect{0, 0, trimap.width, trimap.height}, trimap.width, trimap.height, b, unknown);
}

void SmoothBand(const Plane& source, Plane& destination, const Plane& band) {
    // Band pixels of an arbitrary band map, in raster order.
    Plane map = band;
    std::vector<int32_t> pixels;
    IndexBuffer index;
    Band b{band.width, band.height, map, pixels, index};
    for (size_t p = 0; p < band.PixelCount(); ++p) {
        if (band.data[p] != 0) {
            b.pixels.push_back(static_cast<int32_t>(p));
        }
    }
    std::vector<uint8_t> smoothed;
    SmoothBandPixels(SourceView::Of(source), Rect{0, 0, source.width, source.height}, b, smoothed);
    destination.Allocate(source.width, source.height, 3);
    for (size_t k = 0; k < b.pixels.size(); ++k) {
        std::memcpy(destination.data.data() + static_cast<size_t>(b.pixels[k]) * 3, &smoothed[k * 3], 3);
    }
}

void GeodesicDistances(const Plane& trimap,
                       const Plane& band,
                       const Plane& smoothed,
                       uint8_t seedValue,
                       std::vector<int32_t>& distance,
                       Plane* colours) {
    // Every trimap-128 pixel and every seed must be in the band map (as BuildBandMap makes it).
    Plane map = band;
    std::vector<int32_t> pixels;
    IndexBuffer index;
    index.Reserve(band.PixelCount());
    Band b{band.width, band.height, map, pixels, index};
    std::vector<uint8_t> bandSmoothed;
    for (size_t p = 0; p < band.PixelCount(); ++p) {
        if (band.data[p] != 0) {
            b.index[p] = static_cast<int32_t>(b.pixels.size());
            b.pixels.push_back(static_cast<int32_t>(p));
            bandSmoothed.insert(bandSmoothed.end(), smoothed.data.begin() + static_cast<std::ptrdiff_t>(p * 3),
                                smoothed.data.begin() + static_cast<std::ptrdiff_t>(p * 3 + 3));
        }
    }
    std::vector<int32_t> start;
    std::vector<BandLink> links;
    LinkUnknownNeighbours(trimap, b, bandSmoothed, start, links);
    std::vector<int32_t> bandDistance;
    std::vector<uint8_t> bandColours;
    if (colours != nullptr) {
        std::vector<QueueEntry> queue;
        PropagateWithColours(trimap, b, start, links, bandSmoothed, seedValue, bandDistance, bandColours, queue);
    } else {
        std::vector<BucketEntry> entries;
        PropagateDistances(trimap, b, start, links, seedValue, bandDistance, entries);
    }
    distance.assign(trimap.PixelCount(), kUnreached);
    for (size_t p = 0; p < trimap.PixelCount(); ++p) {
        if (trimap.data[p] == seedValue) {
            distance[p] = 0;
        }
    }
    for (size_t k = 0; k < b.pixels.size(); ++k) {
        const size_t p = static_cast<size_t>(b.pixels[k]);
        distance[p] = bandDistance[k];
        if (colours != nullptr && bandDistance[k] != kUnreached) {
            std::memcpy(colours->data.data() + p * 3, &bandColours[k * 3], 3);
        }
    }
}

}  // namespace cutout
