/*
 * Turns comma-separated text into boxes and scales them to a screen's dpi. Both parsers cut the
 * text with SplitCommas and differ in how they read a field: ParseStrict gives up the whole text
 * on one bad field, while ParseLastFour takes what digits it finds. Scale passes each value
 * through MulDivRound with 96 as the unit dpi.
 */
#include "LayoutRect.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace layout {
namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

std::vector<std::wstring_view> SplitCommas(std::wstring_view text) {
    std::vector<std::wstring_view> parts;
    size_t start = 0;
    // Empty fields are kept and there is at least one part: "1,,2" gives three, and an empty text
    // gives one empty part. The parts are views into the text.
    for (;;) {
        size_t comma = text.find(L',', start);
        if (comma == std::wstring_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// Whole-field decimal integer with optional sign and surrounding blanks.
bool ParseWholeInt(std::wstring_view field, int& out) {
    size_t i = 0;
    while (i < field.size() && IsBlank(field[i]))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == L'-' || field[i] == L'+'))
        negative = field[i++] == L'-';
    const size_t digitsStart = i;
    int64_t value = 0;
    while (i < field.size() && field[i] >= L'0' && field[i] <= L'9') {
        value = value * 10 + (field[i] - L'0');
        // Checking after each digit keeps the 64-bit value far from overflow. The sign is applied
        // later, so the accepted range is -INT_MAX to INT_MAX.
        if (value > INT_MAX)
            return false;
        ++i;
    }
    if (i == digitsStart)
        return false;
    while (i < field.size() && IsBlank(field[i]))
        ++i;
    if (i != field.size())
        return false;
    out = static_cast<int>(negative ? -value : value);
    return true;
}

// Leading integer of a field: blanks, optional sign, digits; 0 when there are no digits.
// Saturates instead of overflowing.
int ParseLeadingInt(std::wstring_view field) {
    size_t i = 0;
    while (i < field.size() && IsBlank(field[i]))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == L'-' || field[i] == L'+'))
        negative = field[i++] == L'-';
    int64_t value = 0;
    while (i < field.size() && field[i] >= L'0' && field[i] <= L'9') {
        // Once the value passes INT_MAX, further digits are skipped, not added, so a field of any
        // length stays within 64 bits and is cut to INT_MAX below.
        if (value <= INT_MAX)
            value = value * 10 + (field[i] - L'0');
        ++i;
    }
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

LayoutBox ParseStrict(std::wstring_view text) {
    std::vector<std::wstring_view> parts = SplitCommas(text);
    LayoutBox box;
    if (parts.size() != 4)
        return box;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        if (!ParseWholeInt(parts[i], v[i]))
            return box;
    }
    return LayoutBox{v[0], v[1], v[2], v[3]};
}

LayoutBox ParseLastFour(std::wstring_view text) {
    if (text.empty())
        return {};
    std::vector<std::wstring_view> parts = SplitCommas(text);
    if (parts.size() < 4)
        return {};
    const size_t first = parts.size() - 4;
    return LayoutBox{ParseLeadingInt(parts[first]), ParseLeadingInt(parts[first + 1]),
                     ParseLeadingInt(parts[first + 2]), ParseLeadingInt(parts[first + 3])};
}

int MulDivRound(int value, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    int64_t product = int64_t(value) * numerator;
    int64_t d = denominator;
    if (d < 0) {
        d = -d;
        product = -product;
    }
    // Half is added to the magnitude because integer division truncates towards zero: 5 * 144 / 96
    // becomes (720 + 48) / 96 = 8, and -5 gives -8.
    const int64_t half = d / 2;
    int64_t result = product >= 0 ? (product + half) / d : -((-product + half) / d);
    if (result > INT_MAX || result < INT_MIN)
        return -1;
    return static_cast<int>(result);
}

LayoutBox Scale(const LayoutBox& box, int dpiX, int dpiY) {
    return LayoutBox{MulDivRound(box.x, dpiX, 96), MulDivRound(box.y, dpiY, 96), MulDivRound(box.w, dpiX, 96),
                     MulDivRound(box.h, dpiY, 96)};
}

}  // namespace layout
