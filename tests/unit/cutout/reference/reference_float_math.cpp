// exp and log for single-precision results. The C runtimes of the host and of MinGW disagree in
// the last bit of expf/logf now and then, and every weight of the cut depends on these values,
// so the library evaluates them itself: a double-precision evaluation from IEEE basic operations
// only (exact on every SSE2 target when FMA contraction is off), rounded once to float. The
// double result is within about one double ulp of the true value, so the float is the correctly
// rounded one except when the true value lies within ~1e-16 of a float rounding boundary.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "reference_internal.h"

namespace cutout_reference {

namespace {

double PowerOfTwo(int k) {
    // k is within the normal double range here.
    uint64_t bits = static_cast<uint64_t>(k + 1023) << 52;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace

float ExpF(float xf) {
    if (std::isnan(xf)) {
        return xf;
    }
    if (xf > 89.0f) {
        return std::numeric_limits<float>::infinity();
    }
    if (xf < -104.0f) {  // below half the smallest subnormal float
        return 0.0f;
    }
    const double x = xf;
    const double kd = std::floor(x * 1.4426950408889634 + 0.5);
    // ln 2 split so that kd * kLn2Hi is exact for |kd| < 2^20.
    const double kLn2Hi = 6.93147180369123816490e-01;
    const double kLn2Lo = 1.90821492927058770002e-10;
    const double r = (x - kd * kLn2Hi) - kd * kLn2Lo;  // |r| <= 0.35
    // Taylor series to r^13 / 13!: truncation below 2e-16 relative.
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    return static_cast<float>(p * PowerOfTwo(static_cast<int>(kd)));
}

float LogF(float xf) {
    if (std::isnan(xf) || xf < 0.0f) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (xf == 0.0f) {
        return -std::numeric_limits<float>::infinity();
    }
    if (std::isinf(xf)) {
        return xf;
    }
    int e = 0;
    double m = std::frexp(static_cast<double>(xf), &e);  // exact, m in [0.5, 1)
    if (m < 0.70710678118654752) {
        m *= 2.0;
        e -= 1;
    }
    // log m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| <= 0.1716.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double p = 1.0 / 23.0;
    p = p * s2 + 1.0 / 21.0;
    p = p * s2 + 1.0 / 19.0;
    p = p * s2 + 1.0 / 17.0;
    p = p * s2 + 1.0 / 15.0;
    p = p * s2 + 1.0 / 13.0;
    p = p * s2 + 1.0 / 11.0;
    p = p * s2 + 1.0 / 9.0;
    p = p * s2 + 1.0 / 7.0;
    p = p * s2 + 1.0 / 5.0;
    p = p * s2 + 1.0 / 3.0;
    p = p * s2 + 1.0;
    const double logM = 2.0 * s * p;
    return static_cast<float>(static_cast<double>(e) * 0.69314718055994530942 + logM);
}

}  // namespace cutout_reference
