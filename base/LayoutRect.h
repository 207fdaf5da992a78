#pragma once
#include <string_view>

// A control rectangle in 1/96-inch units, as stored in the string table.
struct LayoutBox {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const LayoutBox&) const = default;
};

namespace layout {

// The dialogs' rule: exactly four comma-separated decimal integers "x,y,w,h" (blanks around a
// number allowed). Anything else gives the all-zero box.
LayoutBox ParseStrict(std::wstring_view text);

// The launcher notice's rule: any number of comma-separated fields, the last four used, each
// read as a leading integer (0 when it has no digits). Fewer than four fields gives all zero.
LayoutBox ParseLastFour(std::wstring_view text);

// value * numerator / denominator rounded half away from zero, computed in 64 bits; -1 when
// the denominator is 0 or the result does not fit an int (the platform's MulDiv contract).
int MulDivRound(int value, int numerator, int denominator);

// x and w scale with the horizontal dpi, y and h with the vertical dpi.
LayoutBox Scale(const LayoutBox& box, int dpiX, int dpiY);

}  // namespace layout
