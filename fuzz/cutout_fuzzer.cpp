// libFuzzer target for DoCutout: random sizes (1 x N, N x 1 and 2 x 2 included), colours, labels
// and parameter blocks, including values the Edge clip never passes. Besides the sanitizers it
// checks the call's contract on the two buffers.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "cutout.h"

namespace {

// The range is inclusive, hence N - 1. Once the input is used up the provider returns the lower
// bound, so values[0] is picked.
template <typename T, size_t N>
T Pick(FuzzedDataProvider& in, const T (&values)[N]) {
    return values[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

// Traps instead of using assert, so a broken contract also ends the run in builds with NDEBUG.
void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t width = in.ConsumeIntegralInRange<int32_t>(1, 48);
    const int32_t height = in.ConsumeIntegralInRange<int32_t>(1, 48);

    static const int32_t kCounts[] = {INT_MIN, -1, 0, 1, 2, 3, 5, INT_MAX};
    static const int32_t kSizes[] = {INT_MIN, -1, 0, 1, 2, 3, 7, 16, 320, INT_MAX};
    static const int32_t kMargins[] = {INT_MIN, -1, 0, 1, 2, 32, INT_MAX};
    static const int32_t kModes[] = {-1, 0, 1, 2, 3, 1000};
    static const float kSmoothness[] = {0.0f,
                                        1e-30f,
                                        1.0f,
                                        30.0f,
                                        1e30f,
                                        3e38f,
                                        -30.0f,
                                        std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::quiet_NaN()};
    CutoutParams params{};
    params.removeSmallRegions = in.ConsumeIntegral<uint8_t>();
    params.reduce = in.ConsumeIntegral<uint8_t>();
    params.iterations = Pick(in, kCounts);
    params.foregroundComponents = Pick(in, kCounts);
    params.backgroundComponents = Pick(in, kCounts);
    params.maxSamples = Pick(in, kSizes);
    // Half the inputs take 30 outright, so that bad smoothness values do not make too many runs
    // end in the unusable case below.
    params.smoothness = in.ConsumeBool() ? 30.0f : Pick(in, kSmoothness);
    params.cropMargin = Pick(in, kMargins);
    params.foregroundIslandDivisor = Pick(in, kSizes);
    params.backgroundHoleDivisor = Pick(in, kSizes);
    params.alphaBorderRadius = Pick(in, kMargins);
    params.maxWorkSize = Pick(in, kSizes);
    params.mode = Pick(in, kModes);

    // A small palette gives flat regions and repeated colours, as on a screen.
    uint8_t palette[4][3];
    for (auto& colour : palette) {
        for (uint8_t& c : colour) {
            c = in.ConsumeIntegral<uint8_t>();
        }
    }
    const bool noisy = in.ConsumeBool();
    // 128 is the one label the call may change, and it fills three of the eight slots so that
    // undecided pixels are common. 7 stands for a value outside the other five.
    static const uint8_t kLabels[] = {0, 64, 128, 192, 255, 128, 128, 7};
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> labels(pixels * 4);
    std::vector<uint8_t> result(pixels * 4);
    for (size_t p = 0; p < pixels; ++p) {
        // One byte steers the pixel: bits 0-1 pick the palette entry, bits 2-4 the label, and bit
        // 4 also shifts the result colour. With choice 22 (binary 10110) that is palette entry 2,
        // label slot 5 (128) and a shift of 16.
        const uint8_t choice = in.ConsumeIntegral<uint8_t>();
        const uint8_t* colour = palette[choice & 3];
        for (int c = 0; c < 3; ++c) {
            labels[p * 4 + c] = noisy ? static_cast<uint8_t>(colour[c] ^ (choice >> 2)) : colour[c];
            // The cast wraps modulo 256: 250 + 16 gives 10.
            result[p * 4 + c] = static_cast<uint8_t>(labels[p * 4 + c] + (choice & 16));
        }
        labels[p * 4 + 3] = kLabels[(choice >> 2) & 7];
        result[p * 4 + 3] = in.ConsumeIntegral<uint8_t>();
    }
    // DoCutout works in place, so the checks need copies taken before the call.
    const std::vector<uint8_t> labelsBefore = labels;
    const std::vector<uint8_t> resultBefore = result;

    // The third value equals the buffer's size in bytes. At 48 x 48 it is 9216, far from
    // overflowing int32_t.
    CutoutImage labelImage{width, height, width * height * 4, 1, labels.data()};
    CutoutImage resultImage{width, height, width * height * 4, 1, result.data()};
    // The return value must be 0 even for parameters that count as unusable below.
    Check(DoCutout(&labelImage, &resultImage, &params) == 0);

    // NaN fails both smoothness comparisons and infinity the second. maxWorkSize counts only with
    // reduce, the divisors only with removeSmallRegions. Iterations, component counts, maxSamples
    // and mode are left out: no value of theirs may excuse an untouched 128.
    const bool usable =
        params.cropMargin >= 0 && params.alphaBorderRadius >= 0 && !(params.reduce && params.maxWorkSize < 1) &&
        !(params.removeSmallRegions && (params.foregroundIslandDivisor < 1 || params.backgroundHoleDivisor < 1)) &&
        params.smoothness >= 0.0f && params.smoothness <= std::numeric_limits<float>::max();
    for (size_t p = 0; p < pixels; ++p) {
        const uint8_t before = labelsBefore[p * 4 + 3];
        const uint8_t after = labels[p * 4 + 3];
        Check(std::memcmp(&labels[p * 4], &labelsBefore[p * 4], 3) == 0);
        // With unusable parameters both buffers must come back byte for byte as they went in.
        if (!usable) {
            Check(after == before);
            Check(std::memcmp(&result[p * 4], &resultBefore[p * 4], 4) == 0);
            continue;
        }
        if (before == 128) {
            // Pixels lie row by row: with width 3 and height 2, p = 5 is column 2 of row 1, the
            // last of both.
            const bool lastRowOrColumn =
                static_cast<int32_t>(p % width) == width - 1 || static_cast<int32_t>(p / width) == height - 1;
            // An undecided pixel must end as 64 or 192. It may stay 128 only in the last row or
            // column, and only with a positive border radius.
            Check(after == 64 || after == 192 || (after == 128 && params.alphaBorderRadius > 0 && lastRowOrColumn));
        } else {
            Check(after == before);
        }
        // Without a border step the result's colours must not change, whatever the label.
        if (params.alphaBorderRadius == 0) {
            Check(std::memcmp(&result[p * 4], &resultBefore[p * 4], 3) == 0);
        }
        if (before == 0 || before == 255 || before == 64 || before == 192) {
            // Hard labels: the library never writes their alpha except through a final
            // alpha of 0 or 255 in the border step.
            const uint8_t a = result[p * 4 + 3];
            Check(a == resultBefore[p * 4 + 3] || ((before == 64 || before == 192) && (a == 0 || a == 255)));
        }
    }
    return 0;
}
