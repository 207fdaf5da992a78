/*
 * Computes the next zoom factor for button and pinch steps and limits typed percentages. StepIn
 * and StepOut choose their step from Percent's whole number, so a factor stored slightly below a
 * half step still counts as being on it.
 */
#include "snipora/logic/ZoomSteps.h"

namespace zoom {

int Percent(float zoom) {
    return static_cast<int>((zoom + 0.001f) * 100.0f);
}

namespace {
// The margin of 0.001 keeps 0.5 and 8.0 themselves inside despite float rounding.
bool InRange(float z) {
    return z > 0.499f && z < 8.001f;
}
}  // namespace

std::optional<float> StepIn(float zoom) {
    const int p = Percent(zoom);
    const float whole = static_cast<float>(p / 100);
    const int frac = p % 100;
    // At 800 % this gives 8.5, which InRange refuses.
    const float next = frac < 50 ? whole + 0.5f : whole + 1.0f;
    if (!InRange(next))
        return std::nullopt;
    return next;
}

std::optional<float> StepOut(float zoom) {
    const int p = Percent(zoom);
    const float whole = static_cast<float>(p / 100);
    const int frac = p % 100;
    float next;
    // 170 % goes to 1.5; 50 % falls to the last branch, gives 0 and is refused.
    if (frac > 0 && frac < 50)
        next = whole;
    else if (frac > 50)
        next = whole + 0.5f;
    else
        next = zoom - 0.5f;  // on a half step already
    if (!InRange(next))
        return std::nullopt;
    return next;
}

int ParseTypedPercent(std::wstring_view text, int current) {
    if (!text.empty() && text.back() == L'%')
        text.remove_suffix(1);
    if (text.empty())
        return current;
    long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return current;
        // "9999" stops growing at 999, so long input cannot overflow, while the loop still checks
        // the remaining characters for non-digits.
        if (value <= kMaxPercent)  // saturate: only the limit matters beyond it
            value = value * 10 + (c - L'0');
    }
    if (value < kMinPercent)
        return kMinPercent;
    if (value > kMaxPercent)
        return kMaxPercent;
    return static_cast<int>(value);
}

float PinchStep(float zoom, bool spread) {
    if (spread)
        return zoom > 0.499f && zoom < 8.001f ? (zoom + 0.1f > kMax ? kMax : zoom + 0.1f) : kMax;
    return zoom > 0.499f && zoom < 8.001f ? (zoom - 0.1f < kMin ? kMin : zoom - 0.1f) : kMin;
}

}  // namespace zoom
