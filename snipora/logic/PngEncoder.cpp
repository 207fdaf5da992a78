#include "snipora/logic/PngEncoder.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace png {

namespace {

// zlib's fastest level: screen clips are mostly flat, where more effort buys little.
constexpr int kLevel = 1;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void PatchU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Ends the chunk whose length field is at `start`: its length and its CRC over type and data.
void CloseChunk(std::vector<uint8_t>& out, size_t start) {
    const size_t dataLength = out.size() - start - 8;
    PatchU32(out, start, static_cast<uint32_t>(dataLength));
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, out.data() + start + 4, static_cast<uInt>(dataLength + 4)));
    PutU32(out, crc);
}

size_t OpenChunk(std::vector<uint8_t>& out, const char* type) {
    const size_t start = out.size();
    PutU32(out, 0);
    out.insert(out.end(), type, type + 4);
    return start;
}

uint32_t AbsSum(const uint8_t* bytes, size_t count) {
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<uint32_t>(std::abs(static_cast<int8_t>(bytes[i])));
    return sum;
}

}  // namespace

std::vector<uint8_t> Encode(const uint8_t* rows, int width, int height, int strideBytes) {
    if (!rows || width <= 0 || height <= 0 || static_cast<int64_t>(strideBytes) < static_cast<int64_t>(width) * 4 ||
        static_cast<int64_t>(width) * 4 > 0x7FFFFFFF - 1)
        return {};
    const size_t rowBytes = static_cast<size_t>(width) * 4;

    std::vector<uint8_t> out;
    out.reserve(1024 + rowBytes * static_cast<size_t>(height) / 4);
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.insert(out.end(), signature, signature + 8);
    size_t chunk = OpenChunk(out, "IHDR");
    PutU32(out, static_cast<uint32_t>(width));
    PutU32(out, static_cast<uint32_t>(height));
    out.push_back(8);  // bits per sample
    out.push_back(6);  // RGBA
    out.push_back(0);  // deflate
    out.push_back(0);  // adaptive filtering
    out.push_back(0);  // not interlaced
    CloseChunk(out, chunk);

    z_stream z{};
    if (deflateInit(&z, kLevel) != Z_OK)
        return {};
    chunk = OpenChunk(out, "IDAT");
    // Deflates `count` bytes (Z_FINISH: the end of the stream), appending to `out` what zlib
    // gives back through a buffer of its own.
    std::vector<uint8_t> buffer(65536);
    auto deflateInto = [&](const uint8_t* data, size_t count, int flush) {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(count);
        int result = Z_OK;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            result = deflate(&z, flush);
            if (result == Z_STREAM_ERROR)
                return false;
            out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        return true;
    };

    // Each row in RGBA order (`current`, with `previous` the row above, zero above the top),
    // then filtered into `sub` and `up`, each led by its filter type byte.
    std::vector<uint8_t> previous(rowBytes, 0), current(rowBytes), sub(rowBytes + 1), up(rowBytes + 1);
    sub[0] = 1;
    up[0] = 2;
    bool ok = true;
    for (int y = 0; ok && y < height; ++y) {
        const uint8_t* src = rows + static_cast<size_t>(y) * strideBytes;
        for (size_t i = 0; i < rowBytes; i += 4) {
            current[i] = src[i + 2];
            current[i + 1] = src[i + 1];
            current[i + 2] = src[i];
            current[i + 3] = src[i + 3];
        }
        for (size_t i = 0; i < 4; ++i)
            sub[1 + i] = current[i];
        for (size_t i = 4; i < rowBytes; ++i)
            sub[1 + i] = static_cast<uint8_t>(current[i] - current[i - 4]);
        for (size_t i = 0; i < rowBytes; ++i)
            up[1 + i] = static_cast<uint8_t>(current[i] - previous[i]);
        const std::vector<uint8_t>& chosen =
            AbsSum(up.data() + 1, rowBytes) <= AbsSum(sub.data() + 1, rowBytes) ? up : sub;
        ok = deflateInto(chosen.data(), chosen.size(), Z_NO_FLUSH);
        previous.swap(current);
    }
    ok = ok && deflateInto(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    if (!ok || out.size() - chunk - 8 > 0x7FFFFFFF)
        return {};
    CloseChunk(out, chunk);
    chunk = OpenChunk(out, "IEND");
    CloseChunk(out, chunk);
    return out;
}

}  // namespace png
