// exp and log as the library defines them: the float nearest to the true value. Evaluated here
// in x87 extended precision (64-bit significand) with a relative error near 1e-18, so the float
// is the correctly rounded one unless the true value lies that close to a rounding boundary. The
// library reaches its float by another route (double precision, reduction by ln 2), whose
// last-bit agreement its own comment leaves open near rounding boundaries. Compared over every
// float, the two agree on exp for every input from -104 to 89, and on log for every positive
// input but three, where the library's float is one unit in the last place low:
// 0x1.bacb4ap+25, 0x1.b121a6p+76 and 0x1.6351d8p+95. Only the first lies in the range of
// 2 pi det that the colour models can reach (below 1e15).
#include <cmath>
#include <limits>

#include "reference_internal.h"

namespace cutout_reference {

namespace {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits >= 64, "the reference needs x87 extended precision");

// e^(2^j) for j = 0..6, each the extended value nearest to the true one.
constexpr Extended kExpOfPowerOfTwo[7] = {
    2.718281828459045235360287471352662498L, 7.389056098930650227230427460575007813L,
    54.59815003314423907811026120286087840L, 2980.957987041728274743592099452888674L,
    8886110.520507872636763023740781450351L, 78962960182680.69516097802263510822422L,
    6235149080811616882909238708.928469745L,
};
constexpr Extended kLn2 = 0.6931471805599453094172321214581765681L;
constexpr Extended kSqrtHalf = 0.7071067811865475244008443621048490393L;

// e^f for |f| <= 1/2 by its Taylor series, summed until the terms no longer change the sum.
Extended ExpSmall(Extended f) {
    Extended sum = 1.0L;
    Extended term = 1.0L;
    for (int k = 1; k < 40; ++k) {
        term = term * f / k;
        const Extended next = sum + term;
        if (next == sum) {
            break;
        }
        sum = next;
    }
    return sum;
}

// e^n for a whole number 0 <= n < 128: the product of e^(2^j) over the binary digits of n.
Extended ExpWhole(int n) {
    Extended product = 1.0L;
    for (int j = 0; j < 7; ++j) {
        if (n & (1 << j)) {
            product *= kExpOfPowerOfTwo[j];
        }
    }
    return product;
}

}  // namespace

float ExpF(float x) {
    if (std::isnan(x)) {
        return x;
    }
    // Beyond these the float result is infinity or zero whatever the rounding.
    if (x > 100.0f) {
        return std::numeric_limits<float>::infinity();
    }
    if (x < -110.0f) {
        return 0.0f;
    }
    // e^x = e^n * e^f with n the whole number nearest to x; x - n is exact in extended precision.
    const Extended n = std::floor(static_cast<Extended>(x) + 0.5L);
    const Extended f = static_cast<Extended>(x) - n;
    const int whole = static_cast<int>(n);
    const Extended value = whole >= 0 ? ExpWhole(whole) * ExpSmall(f) : ExpSmall(f) / ExpWhole(-whole);
    return static_cast<float>(value);
}

float LogF(float x) {
    if (std::isnan(x) || x < 0.0f) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (x == 0.0f) {
        return -std::numeric_limits<float>::infinity();
    }
    if (std::isinf(x)) {
        return x;
    }
    // x = m * 2^e with sqrt(1/2) <= m < sqrt(2), so that ln m stays small and ln x near 1 does
    // not come from the difference of two large terms.
    int e = 0;
    Extended m = std::frexp(static_cast<Extended>(x), &e);
    if (m < kSqrtHalf) {
        m *= 2.0L;
        --e;
    }
    // ln m = 2 (s + s^3 / 3 + s^5 / 5 + ...) with s = (m - 1) / (m + 1), |s| < 0.18.
    const Extended s = (m - 1.0L) / (m + 1.0L);
    Extended power = s;
    Extended series = 0.0L;
    for (int k = 1; k < 80; k += 2) {
        const Extended next = series + power / k;
        if (next == series) {
            break;
        }
        series = next;
        power *= s * s;
    }
    return static_cast<float>(static_cast<Extended>(e) * kLn2 + 2.0L * series);
}

}  // namespace cutout_reference
