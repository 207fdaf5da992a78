// Alpha border: widen the cut's boundary into a band and give every band pixel a soft alpha from
// its geodesic distances to the nearest foreground and background in a lightly smoothed image,
// together with an estimated foreground colour.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "reference_internal.h"

namespace cutout_reference {

namespace {

// Works on a trimap in which 128 marks the band between hard background 0 and hard foreground 255.
// MarkBorderBand creates or widens that band and has to run before MatteBorder, which drives the
// rest: band map, smoothing limited to that map, one shortest-path search from each hard side,
// then alpha and colour. The order matters because the searches read smoothed colours that exist
// only where the band map is non-zero. MatteBorder writes alpha and estimate in place, so both
// must already match the trimap's size, with one and three bytes per pixel.
constexpr int32_t kUnreached = std::numeric_limits<int32_t>::max();

// The colour is the smoothed one of the seed where the path began, not that of the pixel; it is
// copied unchanged from step to step.
struct QueueEntry {
    int32_t pixel;
    int32_t cost;
    uint8_t colour[3];
};

// Binary min-heap on cost. Ties are broken by these exact procedures (they decide which colour a
// pixel carries when two paths cost the same), so no library heap is used.
class CostQueue {
public:
    bool Empty() const { return heap_.empty(); }
    void Push(const QueueEntry& entry) {
        heap_.push_back(entry);
        size_t hole = heap_.size() - 1;
        while (hole > 0) {
            const size_t parent = (hole - 1) / 2;
            // Strictly greater, so a new entry stays below a parent of equal cost.
            if (!(heap_[parent].cost > entry.cost)) {
                break;
            }
            heap_[hole] = heap_[parent];
            hole = parent;
        }
        heap_[hole] = entry;
    }
    // Must not be called on an empty queue. The hole left by the root first sinks all the way to a
    // leaf without looking at the last entry, which then climbs from there to its place. The usual
    // early-stopping descent would also give a valid heap, but could order equal costs
    // differently.
    QueueEntry Pop() {
        const QueueEntry top = heap_.front();
        const QueueEntry last = heap_.back();
        heap_.pop_back();
        const size_t n = heap_.size();
        if (n == 0) {
            return top;
        }
        size_t hole = 0;
        for (;;) {
            const size_t left = 2 * hole + 1;
            if (left >= n) {
                break;
            }
            size_t child = left;
            // On equal costs the right child moves up.
            if (left + 1 < n && heap_[left + 1].cost <= heap_[left].cost) {
                child = left + 1;
            }
            heap_[hole] = heap_[child];
            hole = child;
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
    std::vector<QueueEntry> heap_;
};

// One pass over the region: rows first, then columns, which already see the row results. Adjacent
// pixels that differ both become 128, unless either is 0 or 255, so hard pixels never change. The
// first pass turns 64 64 192 192 into 64 128 128 192; the next one reaches all four pixels.
bool PassChangesBand(Plane& t, const Rect& r) {
    bool changed = false;
    for (int32_t y = r.y; y < r.y + r.h; ++y) {
        uint8_t* row = t.At(0, y);
        for (int32_t x = r.x; x < r.x + r.w - 1;) {
            const uint8_t a = row[x];
            const uint8_t b = row[x + 1];
            if (a != b && a != 0 && a != 255 && b != 0 && b != 255) {
                row[x] = row[x + 1] = 128;
                changed = true;
                // Skips the pair just written. Otherwise its fresh 128 would differ from the next
                // pixel and the band would run along the whole row in one pass.
                x += 2;
            } else {
                x += 1;
            }
        }
    }
    for (int32_t x = r.x; x < r.x + r.w; ++x) {
        for (int32_t y = r.y; y < r.y + r.h - 1;) {
            uint8_t& a = t.At(x, y)[0];
            uint8_t& b = t.At(x, y + 1)[0];
            if (a != b && a != 0 && a != 255 && b != 0 && b != 255) {
                a = b = 128;
                changed = true;
                y += 2;
            } else {
                y += 1;
            }
        }
    }
    return changed;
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

// Band pixels become 255, and pixels directly beside or above and below them 128, a ring that
// supplies the seeds of the searches; the rest is 0.
void BuildBandMap(const Plane& trimap, Plane& band) {
    const int32_t w = trimap.width;
    const int32_t h = trimap.height;
    band.Allocate(w, h, 1);
    for (size_t p = 0; p < trimap.PixelCount(); ++p) {
        band.data[p] = trimap.data[p] == 128 ? 255 : 0;
    }
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = band.At(0, y);
        for (int32_t x = 1; x + 1 < w; ++x) {
            // Tests for 255 only, so a ring pixel marked by either scan never spreads the ring
            // further.
            if (row[x] == 0 && (row[x - 1] == 255 || row[x + 1] == 255)) {
                row[x] = 128;
            }
        }
    }
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 1; y + 1 < h; ++y) {
            uint8_t& b = band.At(x, y)[0];
            if (b == 0 && (band.At(x, y - 1)[0] == 255 || band.At(x, y + 1)[0] == 255)) {
                b = 128;
            }
        }
    }
}

namespace {

// Spatial taps g(0), g(1) of sigma 1: the first tap below the cutoff 0.5 is g(1), so the kernel
// is 3 x 3. Single precision, not normalised (the weighted mean divides by the weight sum).
void SpatialTaps(float taps[2]) {
    const float sigma = 1.0f;
    const float scale = sigma * std::sqrt(6.2831855f);
    for (int i = 0; i < 2; ++i) {
        taps[i] = ExpF(-static_cast<float>(i * i) / (2.0f * sigma * sigma)) / scale;
    }
}

}  // namespace

// Averages 3 x 3 neighbours for band and ring pixels only, repeating the edge pixels at the image
// border.
void SmoothBand(const Plane& source, Plane& destination, const Plane& band) {
    const int32_t w = source.width;
    const int32_t h = source.height;
    destination.Allocate(w, h, 3);
    float taps[2];
    SpatialTaps(taps);
    float kernel[3][3];
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            kernel[dy + 1][dx + 1] = taps[std::abs(dx)] * taps[std::abs(dy)];
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (band.At(x, y)[0] == 0) {
                continue;
            }
            const uint8_t* c0 = source.At(x, y);
            float sum[3] = {0, 0, 0};
            float weightSum = 0.0f;
            for (int dy = -1; dy <= 1; ++dy) {
                const int32_t yy = std::clamp(y + dy, 0, h - 1);
                for (int dx = -1; dx <= 1; ++dx) {
                    const int32_t xx = std::clamp(x + dx, 0, w - 1);
                    const uint8_t* c = source.At(xx, yy);
                    int32_t d = static_cast<int32_t>(c0[0]) - c[0];
                    d = std::max(d, static_cast<int32_t>(c0[1]) - c[1]);
                    d = std::max(d, static_cast<int32_t>(c0[2]) - c[2]);
                    // The colour term is at most 255 / 16384 in size, so its factor stays within 2
                    // percent of 1 and the spatial kernel dominates.
                    const float weight = ExpF(-static_cast<float>(d) / 16384.0f) * kernel[dy + 1][dx + 1];
                    weightSum += weight;
                    for (int ch = 0; ch < 3; ++ch) {
                        sum[ch] += weight * static_cast<float>(c[ch]);
                    }
                }
            }
            uint8_t* out = destination.At(x, y);
            for (int ch = 0; ch < 3; ++ch) {
                const float value = std::clamp(sum[ch] / weightSum, 0.0f, 255.0f);
                // The cast truncates: 127.9 becomes 127.
                out[ch] = static_cast<uint8_t>(value);
            }
        }
    }
}

// Dijkstra search from the pixels equal to seedValue through 8-connected band pixels. Band pixels
// no path reaches keep kUnreached. If colours is given, it must already be allocated, and each
// reached pixel receives the colour of the seed its cheapest path started from.
void GeodesicDistances(const Plane& trimap,
                       const Plane& band,
                       const Plane& smoothed,
                       uint8_t seedValue,
                       std::vector<int32_t>& distance,
                       Plane* colours) {
    const int32_t w = trimap.width;
    const int32_t h = trimap.height;
    const size_t pixels = trimap.PixelCount();
    distance.assign(pixels, kUnreached);
    CostQueue queue;
    for (size_t p = 0; p < pixels; ++p) {
        if (trimap.data[p] != seedValue) {
            continue;
        }
        distance[p] = 0;
        // Seeds away from the ring get distance 0 but are not queued: they have no smoothed colour
        // to start from.
        if (band.data[p] == 128) {
            QueueEntry e{static_cast<int32_t>(p), 0, {0, 0, 0}};
            std::memcpy(e.colour, smoothed.data.data() + p * 3, 3);
            queue.Push(e);
            if (colours != nullptr) {
                std::memcpy(colours->data.data() + p * 3, e.colour, 3);
            }
        }
    }
    while (!queue.Empty()) {
        const QueueEntry e = queue.Pop();
        // A pixel is queued again whenever its distance drops; the older, dearer entries are
        // recognised here and dropped.
        if (e.cost != distance[static_cast<size_t>(e.pixel)]) {
            continue;
        }
        const int32_t x = e.pixel % w;
        const int32_t y = e.pixel / w;
        const uint8_t* s0 = smoothed.data.data() + static_cast<size_t>(e.pixel) * 3;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || x + dx < 0 || x + dx >= w || y + dy < 0 || y + dy >= h) {
                    continue;
                }
                const size_t n = static_cast<size_t>(y + dy) * w + (x + dx);
                if (trimap.data[n] != 128) {
                    continue;
                }
                const uint8_t* s1 = smoothed.data.data() + n * 3;
                int32_t q = 0;
                for (int c = 0; c < 3; ++c) {
                    const int32_t d = static_cast<int32_t>(s0[c]) - s1[c];
                    q += d * d;
                }
                // Colour distance cut to a whole number, plus 2, so that even flat areas cost
                // something per step. A difference of (3, 4, 0) costs 5 + 2 = 7, diagonal or not.
                const int32_t step = static_cast<int32_t>(std::sqrt(static_cast<double>(q))) + 2;
                // Saturates instead of wrapping on paths longer than any real band.
                const int32_t cost = static_cast<int32_t>(std::min<int64_t>(int64_t{e.cost} + step, kUnreached));
                // Strictly less, so among paths of equal cost the first to arrive keeps its
                // colour, which is why the heap's tie order shows in the result.
                if (cost < distance[n]) {
                    distance[n] = cost;
                    if (colours != nullptr) {
                        std::memcpy(colours->data.data() + n * 3, e.colour, 3);
                    }
                    QueueEntry next = e;
                    next.pixel = static_cast<int32_t>(n);
                    next.cost = cost;
                    queue.Push(next);
                }
            }
        }
    }
}

// Logistic curve of slope 10 centred on one half. Entry 0 is 1 and entry 255 is 253, so band
// pixels never become fully transparent or opaque.
void SigmoidTable(uint8_t table[256]) {
    for (int i = 0; i < 256; ++i) {
        const float x = (static_cast<float>(i) / 255.0f - 0.5f) * -10.0f;
        const float e = ExpF(x);
        const float f = 255.0f / (e + 1.0f);
        table[i] = static_cast<uint8_t>(std::floor(f));
    }
}

void MatteBorder(const Plane& image, Plane& alpha, const Plane& trimap, Plane& estimate) {
    const size_t pixels = trimap.PixelCount();
    Plane band;
    BuildBandMap(trimap, band);
    Plane smoothed;
    SmoothBand(image, smoothed, band);
    Plane foregroundColour(trimap.width, trimap.height, 3);
    std::vector<int32_t> foregroundDistance;
    std::vector<int32_t> backgroundDistance;
    GeodesicDistances(trimap, band, smoothed, 255, foregroundDistance, &foregroundColour);
    GeodesicDistances(trimap, band, smoothed, 0, backgroundDistance, nullptr);
    uint8_t sigmoid[256];
    SigmoidTable(sigmoid);
    for (size_t p = 0; p < pixels; ++p) {
        const uint8_t t = trimap.data[p];
        if (t == 255 || t == 0) {
            alpha.data[p] = t;
        } else if (t == 128) {
            // Doubles keep the sum from overflowing when a side is unreached; if both are, a is
            // 0.5. The sum is never 0, since a band pixel lies at least 2 from any seed. With df =
            // 20 and db = 60, a is 0.75, the index 191 and the alpha 235.
            const double df = foregroundDistance[p];
            const double db = backgroundDistance[p];
            const float a = static_cast<float>(1.0 - df / (df + db));
            alpha.data[p] = sigmoid[static_cast<int32_t>(255.0f * a)];
        }
    }
    for (size_t p = 0; p < pixels; ++p) {
        const uint8_t* in = image.data.data() + p * 3;
        uint8_t* out = estimate.data.data() + p * 3;
        if (band.data[p] != 255) {
            std::memcpy(out, in, 3);
            continue;
        }
        const uint8_t* s = smoothed.data.data() + p * 3;
        const uint8_t* f = foregroundColour.data.data() + p * 3;
        const int32_t a = alpha.data[p];
        for (int c = 0; c < 3; ++c) {
            // Seed colour plus the detail that smoothing removed, scaled by alpha. With f = 200, a
            // = 235, in = 110 and s = 100 this is 53550 / 256 = 209. The detail can push the value
            // outside 0..255, hence the clamp below.
            const int32_t v = (256 * f[c] + a * (static_cast<int32_t>(in[c]) - s[c])) / 256;
            out[c] = static_cast<uint8_t>(v >= 255 ? 255 : (v <= 0 ? 0 : v));
        }
    }
}

}  // namespace cutout_reference
