#include "snipora/logic/GifEncoder.h"

#include <algorithm>
#include <cstddef>

namespace gif {

namespace {

constexpr uint32_t kMaxCodes = 4096;  // 12-bit codes
constexpr int kMaxWidth = 12;

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Packs codes least significant bit first into data sub-blocks of at most 255 bytes, each
// preceded by its length, and ends them with the empty block.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}

    void Put(uint32_t code, int width) {
        bits_ |= static_cast<uint64_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            Byte(static_cast<uint8_t>(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
    }

    void Finish() {
        if (count_ > 0)
            Byte(static_cast<uint8_t>(bits_));
        if (blockLength_ > 0)
            out_[lengthAt_] = static_cast<uint8_t>(blockLength_);
        out_.push_back(0);
    }

private:
    void Byte(uint8_t b) {
        if (blockLength_ == 0) {
            lengthAt_ = out_.size();
            out_.push_back(0);
        }
        out_.push_back(b);
        if (++blockLength_ == 255) {
            out_[lengthAt_] = 255;
            blockLength_ = 0;
        }
    }

    std::vector<uint8_t>& out_;
    uint64_t bits_ = 0;
    int count_ = 0;
    size_t lengthAt_ = 0;
    int blockLength_ = 0;
};

// The string table: (prefix code, next index) -> code, open addressing. A quarter full at
// most, so probes stay short; cleared with the table.
class StringTable {
public:
    StringTable() : keys_(kSlots, kEmpty), codes_(kSlots, 0) {}

    void Clear() { std::fill(keys_.begin(), keys_.end(), kEmpty); }

    // The slot of `key`: holding it, or the empty one where it belongs.
    size_t Find(uint32_t key) const {
        size_t slot = (key * 2654435761u) >> (32 - kSlotBits);
        while (keys_[slot] != key && keys_[slot] != kEmpty)
            slot = (slot + 1) & (kSlots - 1);
        return slot;
    }
    bool Holds(size_t slot) const { return keys_[slot] != kEmpty; }
    uint32_t Code(size_t slot) const { return codes_[slot]; }
    void Put(size_t slot, uint32_t key, uint32_t code) {
        keys_[slot] = key;
        codes_[slot] = static_cast<uint16_t>(code);
    }

private:
    static constexpr int kSlotBits = 14;
    static constexpr size_t kSlots = size_t{1} << kSlotBits;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // keys are 20 bits
    std::vector<uint32_t> keys_;
    std::vector<uint16_t> codes_;
};

// LZW as GIF uses it: codes start one bit wider than the minimum code size and widen when
// the decoder's next free code would no longer fit; the decoder adds its entries one code
// later than the encoder, hence the "+ 1" in the widening test. When all 4096 codes are in use
// a clear code starts a new table.
void Compress(const uint8_t* indices, size_t count, int minCodeSize, std::vector<uint8_t>& out, uint8_t* maxIndex) {
    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;
    CodeWriter writer(out);
    StringTable table;
    int width = minCodeSize + 1;
    uint32_t next = endCode + 1;
    // Counts a code as added (when there is room) and widens the codes that follow it.
    auto advance = [&] {
        if (next < kMaxCodes) {
            ++next;
            if (next > (1u << width) && width < kMaxWidth)
                ++width;
        }
    };

    writer.Put(clearCode, width);
    uint8_t highest = indices[0];
    uint32_t prefix = indices[0];
    for (size_t i = 1; i < count; ++i) {
        const uint8_t k = indices[i];
        highest = std::max(highest, k);
        const uint32_t key = prefix << 8 | k;
        const size_t slot = table.Find(key);
        if (table.Holds(slot)) {
            prefix = table.Code(slot);
            continue;
        }
        writer.Put(prefix, width);
        if (next < kMaxCodes) {
            table.Put(slot, key, next);
            advance();
        } else {
            writer.Put(clearCode, width);
            table.Clear();
            width = minCodeSize + 1;
            next = endCode + 1;
        }
        prefix = k;
    }
    writer.Put(prefix, width);
    // The decoder adds an entry for this last code too: the end code may need the wider width.
    advance();
    writer.Put(endCode, width);
    writer.Finish();
    *maxIndex = highest;
}

}  // namespace

std::vector<uint8_t> Encode(const IndexedImage& image) {
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
        return {};
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    const size_t colours = image.palette.size();
    if (colours == 0 || colours > 256 || image.indices.size() < count)
        return {};
    int tableBits = 1;  // the colour table holds 2^tableBits entries, at least 2
    while ((size_t{1} << tableBits) < colours)
        ++tableBits;
    const int minCodeSize = std::max(2, tableBits);

    std::vector<uint8_t> out;
    // Screen clips compress well; a noisy one can take about 1.5 bytes per pixel.
    out.reserve(1024 + count / 2);
    const char signature[] = "GIF89a";
    out.insert(out.end(), signature, signature + 6);
    // Logical screen: the image's size, a global colour table of 2^tableBits entries,
    // 8 bits per primary, background index 0, square pixels.
    PutU16(out, static_cast<uint32_t>(w));
    PutU16(out, static_cast<uint32_t>(h));
    out.push_back(static_cast<uint8_t>(0x80 | 7 << 4 | (tableBits - 1)));
    out.push_back(0);
    out.push_back(0);
    for (size_t i = 0; i < (size_t{1} << tableBits); ++i) {
        const uint32_t c = i < colours ? image.palette[i] : 0;
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
    }
    // Image descriptor: the whole screen, no local table, not interlaced.
    out.push_back(0x2C);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, static_cast<uint32_t>(w));
    PutU16(out, static_cast<uint32_t>(h));
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(minCodeSize));
    uint8_t highest = 0;
    Compress(image.indices.data(), count, minCodeSize, out, &highest);
    if (highest >= colours)
        return {};
    out.push_back(0x3B);  // trailer
    return out;
}

}  // namespace gif
