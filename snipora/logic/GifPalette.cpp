/*
 * Turns a 32-bit ARGB clip into palette indices in one or two attempts. Quantize first gathers the
 * distinct colours in a hash table and returns if 256 or fewer cover the clip. At the 257th it
 * starts over: one pass sums the pixels into a 5-bit-per-channel histogram, MedianCut splits that
 * into boxes and averages each into a palette entry, and a last pass maps the pixels through their
 * bins. Colours go through OverWhite before they are looked up or binned, so the later steps see
 * only opaque ones.
 */
#include "snipora/logic/GifPalette.h"

#include <algorithm>
#include <array>

namespace gif {

uint32_t OverWhite(uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    // Adding 127 before the division rounds to the nearest value: black at alpha 128 gives (0 +
    // 255 * 127 + 127) / 255 = 127. Alpha 0 gives 255 whatever the colour, so fully transparent
    // pixels turn white.
    auto blend = [a](uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    const uint32_t r = blend((argb >> 16) & 0xFF), g = blend((argb >> 8) & 0xFF), b = blend(argb & 0xFF);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

namespace {

constexpr int kBins = 32 * 32 * 32;

// Keeps the top five bits of each channel and drops alpha: 0xFF8040 gives 31, 16 and 8, hence bin
// 31 * 1024 + 16 * 32 + 8 = 32264. BinIndex must pack its coordinates the same way.
int BinOf(uint32_t rgb) {
    return static_cast<int>(((rgb >> 19) & 0x1F) << 10 | ((rgb >> 11) & 0x1F) << 5 | ((rgb >> 3) & 0x1F));
}

struct Bin {
    uint64_t count = 0;
    // Sums of the full 8-bit channel values, so an average taken from them is finer than the 5-bit
    // bin.
    uint64_t r = 0, g = 0, b = 0;
};

// A box of histogram bins (5-bit coordinates, inclusive).
struct Box {
    int lo[3];
    int hi[3];
    uint64_t count = 0;
};

int BinIndex(int r, int g, int b) {
    return r << 10 | g << 5 | b;
}

// Recounts the box and pulls its bounds in to the outermost occupied bins. MedianCut relies on
// this: both end slabs of every side then hold pixels, so a cut between them leaves neither half
// empty. A box without pixels keeps its bounds and gets count 0.
void Shrink(Box& box, const std::vector<Bin>& bins) {
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    uint64_t count = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const Bin& bin = bins[BinIndex(r, g, b)];
                if (!bin.count)
                    continue;
                count += bin.count;
                const int c[3] = {r, g, b};
                for (int i = 0; i < 3; ++i) {
                    lo[i] = std::min(lo[i], c[i]);
                    hi[i] = std::max(hi[i], c[i]);
                }
            }
    box.count = count;
    if (count)
        for (int i = 0; i < 3; ++i) {
            box.lo[i] = lo[i];
            box.hi[i] = hi[i];
        }
}

std::vector<uint32_t> MedianCut(const std::vector<Bin>& bins) {
    std::vector<Box> boxes(1, Box{{0, 0, 0}, {31, 31, 31}, 0});
    Shrink(boxes[0], bins);
    while (boxes.size() < 256) {
        // Split the box with the longest side, weighted by how many pixels it holds.
        int best = -1;
        uint64_t bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            const int side = std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
            // A box of side 4 with 100 pixels scores 400 and is split before one of side 10 with
            // 30 pixels, which scores 300.
            const uint64_t score = static_cast<uint64_t>(side) * b.count;
            if (side > 0 && score > bestScore) {
                bestScore = score;
                best = static_cast<int>(i);
            }
        }
        // A box of a single bin has side 0 and cannot be split. When only such boxes remain, the
        // palette ends with fewer than 256 entries.
        if (best < 0)
            break;
        Box box = boxes[best];
        int axis = 0;
        for (int i = 1; i < 3; ++i)
            if (box.hi[i] - box.lo[i] > box.hi[axis] - box.lo[axis])
                axis = i;
        // Median along the axis.
        std::array<uint64_t, 32> slab{};
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const int c[3] = {r, g, b};
                    slab[c[axis]] += bins[BinIndex(r, g, b)].count;
                }
        uint64_t acc = 0;
        int cut = box.lo[axis];
        // Stops before the last slab so that the upper half keeps at least one. With slabs of 1, 1
        // and 8 pixels the half is not reached in the first two, and the cut stays after the
        // second: 2 pixels below, 8 above.
        for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
            acc += slab[v];
            cut = v;
            if (acc * 2 >= box.count)
                break;
        }
        Box a = box, b = box;
        a.hi[axis] = cut;
        b.lo[axis] = cut + 1;
        Shrink(a, bins);
        Shrink(b, bins);
        // The lower half takes over the old slot and the upper one is appended, so a round adds at
        // most one box and the count cannot pass 256.
        boxes[best] = a;
        if (b.count)
            boxes.push_back(b);
    }
    std::vector<uint32_t> palette;
    for (const Box& box : boxes) {
        uint64_t n = 0, r = 0, g = 0, bl = 0;
        for (int x = box.lo[0]; x <= box.hi[0]; ++x)
            for (int y = box.lo[1]; y <= box.hi[1]; ++y)
                for (int z = box.lo[2]; z <= box.hi[2]; ++z) {
                    const Bin& bin = bins[BinIndex(x, y, z)];
                    n += bin.count;
                    r += bin.r;
                    g += bin.g;
                    bl += bin.b;
                }
        if (!n)
            continue;
        // Adding n / 2 rounds the mean: a channel sum of 10 over 4 pixels gives (10 + 2) / 4 = 3.
        palette.push_back(0xFF000000u | static_cast<uint32_t>((r + n / 2) / n) << 16 |
                          static_cast<uint32_t>((g + n / 2) / n) << 8 | static_cast<uint32_t>((bl + n / 2) / n));
    }
    return palette;
}

int Nearest(const std::vector<uint32_t>& palette, uint32_t rgb) {
    int best = 0;
    long bestDistance = -1;
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = r - static_cast<int>((palette[i] >> 16) & 0xFF);
        const int dg = g - static_cast<int>((palette[i] >> 8) & 0xFF);
        const int db = b - static_cast<int>(palette[i] & 0xFF);
        // Squared distance with green weighted most and blue least. On a tie the earlier entry
        // wins, because only a smaller distance replaces the best.
        const long d = 3L * dr * dr + 4L * dg * dg + 2L * db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Colour -> palette index for the exact palette (at most 256 colours), open addressing.
// Colours laid over white are opaque, so 0 never occurs as a key and marks a free slot.
class ExactColours {
public:
    int Find(uint32_t colour) const {
        // The probe ends because at most 256 of the 1024 slots are ever filled, so a free one is
        // always met.
        for (size_t slot = Hash(colour);; slot = (slot + 1) & (kSlots - 1)) {
            if (keys_[slot] == colour)
                return values_[slot];
            if (keys_[slot] == 0)
                return -1;
        }
    }
    // Does not look for duplicates: call it only after Find has returned -1 for the colour.
    void Add(uint32_t colour, uint8_t index) {
        size_t slot = Hash(colour);
        while (keys_[slot] != 0)
            slot = (slot + 1) & (kSlots - 1);
        keys_[slot] = colour;
        values_[slot] = index;
    }

private:
    static constexpr size_t kSlots = 1024;  // a quarter full at most
    // The top 10 bits of the 32-bit product, which is exactly the range of kSlots; changing one
    // means changing the other.
    static size_t Hash(uint32_t colour) { return (colour * 2654435761u) >> 22; }
    std::array<uint32_t, kSlots> keys_{};
    std::array<uint8_t, kSlots> values_{};
};

}  // namespace

IndexedImage Quantize(const uint32_t* pixels, int width, int height, int stridePixels) {
    IndexedImage out;
    // The result keeps width and height 0, which Encode answers with an empty file.
    if (!pixels || width <= 0 || height <= 0)
        return out;
    out.width = width;
    out.height = height;
    out.indices.resize(static_cast<size_t>(width) * height);

    // Exact when the clip has few colours (screen clips often do). Screens come in runs of
    // one colour: a pixel equal to the one before takes its index without a look-up.
    ExactColours exact;
    bool fits = true;
    uint32_t lastPixel = 0;
    uint8_t lastIndex = 0;
    bool haveLast = false;
    for (int y = 0; y < height && fits; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * stridePixels;
        uint8_t* indices = out.indices.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // Compares the raw pixels, before blending, so a run also skips OverWhite. The last
            // pixel carries over from one row to the next.
            if (haveLast && row[x] == lastPixel) {
                indices[x] = lastIndex;
                continue;
            }
            const uint32_t c = OverWhite(row[x]);
            int index = exact.Find(c);
            if (index < 0) {
                // The check comes before the new colour is added, so an index always fits a byte.
                // Indices written so far are all overwritten by the last pass.
                if (out.palette.size() == 256) {
                    fits = false;
                    break;
                }
                index = static_cast<int>(out.palette.size());
                exact.Add(c, static_cast<uint8_t>(index));
                out.palette.push_back(c);
            }
            indices[x] = static_cast<uint8_t>(index);
            lastPixel = row[x];
            lastIndex = static_cast<uint8_t>(index);
            haveLast = true;
        }
    }
    if (fits)
        return out;

    std::vector<Bin> bins(kBins);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * stridePixels;
        for (int x = 0; x < width;) {
            // A run of one colour counts at once.
            int end = x + 1;
            while (end < width && row[end] == row[x])
                ++end;
            const uint64_t n = static_cast<uint64_t>(end - x);
            const uint32_t c = OverWhite(row[x]);
            Bin& bin = bins[BinOf(c)];
            bin.count += n;
            // The run length multiplies each channel: 10 pixels of red 200 add 2000, the same as
            // adding them singly.
            bin.r += n * ((c >> 16) & 0xFF);
            bin.g += n * ((c >> 8) & 0xFF);
            bin.b += n * (c & 0xFF);
            x = end;
        }
    }
    out.palette = MedianCut(bins);
    // Each histogram bin maps to its nearest palette entry, looked up once.
    std::vector<int16_t> map(kBins, -1);
    // lastIndex still refers to the discarded exact palette, so the first pixel must not reuse it.
    haveLast = false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = pixels[static_cast<size_t>(y) * stridePixels + x];
            if (haveLast && pixel == lastPixel) {
                out.indices[static_cast<size_t>(y) * width + x] = lastIndex;
                continue;
            }
            const uint32_t c = OverWhite(pixel);
            const int bin = BinOf(c);
            // -1 marks a bin not looked up yet; the map is 16 bits wide so that this stays
            // distinct from index 255.
            if (map[bin] < 0) {
                const Bin& b = bins[bin];
                // The count is not 0 here, since the histogram pass counted this same pixel in
                // this bin. All colours of a bin share one palette entry, the one nearest to their
                // mean.
                const uint32_t mean = static_cast<uint32_t>(b.r / b.count) << 16 |
                                      static_cast<uint32_t>(b.g / b.count) << 8 | static_cast<uint32_t>(b.b / b.count);
                map[bin] = static_cast<int16_t>(Nearest(out.palette, mean));
            }
            out.indices[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(map[bin]);
            lastPixel = pixel;
            lastIndex = static_cast<uint8_t>(map[bin]);
            haveLast = true;
        }
    return out;
}

}  // namespace gif
