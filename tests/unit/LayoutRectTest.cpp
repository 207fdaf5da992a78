/*
 * Checks how layout text becomes a LayoutBox and how boxes and single numbers are scaled with
 * rounding. The two parsing tables share several inputs, so the rules can be compared: too few
 * fields give a default box under both, while extra fields and trailing letters pass only the
 * last-four rule. The scaling tests take 96 DPI as the unscaled size.
 */
#include <gtest/gtest.h>

#include "base/LayoutRect.h"

namespace {

TEST(LayoutRect, StrictRuleNeedsExactlyFourIntegers) {
    const struct {
        const wchar_t* text;
        LayoutBox box;
    } cases[] = {
        {L"10,20,300,40", {10, 20, 300, 40}},
        {L" 10 , 20 ,300, 40 ", {10, 20, 300, 40}},
        {L"-5,0,+7,1", {-5, 0, 7, 1}},
        {L"", {}},
        {L"1,2,3", {}},
        {L"1,2,3,4,5", {}},
        {L"1,2,3,x", {}},
        {L"1,2,3,4x", {}},
        {L"1,,3,4", {}},
        {L"1,2,3,99999999999", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout::ParseStrict(c.text), c.box) << testing::PrintToString(c.text);
}

// Fields count from the end, so 9,8,7,6,5 drops the 9. A field without leading digits, such as
// abc, becomes 0 and doesn't reject the text.
TEST(LayoutRect, LastFourRuleReadsLeadingIntegersOfTheLastFourFields) {
    const struct {
        const wchar_t* text;
        LayoutBox box;
    } cases[] = {
        {L"10,20,300,40", {10, 20, 300, 40}},
        {L"ignored,1,2,3,4", {1, 2, 3, 4}},
        {L"9,8,7,6,5", {8, 7, 6, 5}},
        {L"12px,3x,abc,-4 ", {12, 3, 0, -4}},
        {L"1,2,3", {}},
        {L"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout::ParseLastFour(c.text), c.box) << testing::PrintToString(c.text);
}

TEST(LayoutRect, ScalingRoundsHalfAwayFromZero) {
    const LayoutBox box{10, 15, 33, 7};
    EXPECT_EQ(layout::Scale(box, 96, 96), box);
    EXPECT_EQ(layout::Scale(box, 120, 120), (LayoutBox{13, 19, 41, 9}));   // 12.5→13, 18.75→19, 41.25→41, 8.75→9
    EXPECT_EQ(layout::Scale(box, 144, 144), (LayoutBox{15, 23, 50, 11}));  // 22.5→23, 49.5→50, 10.5→11
    EXPECT_EQ(layout::Scale(box, 144, 96), (LayoutBox{15, 15, 50, 7}));    // x and w follow dpiX only
    // Negative halves move away from zero too: -12.5 gives -13 and -22.5 gives -23.
    EXPECT_EQ(layout::Scale(LayoutBox{-10, -15, 0, 0}, 120, 144), (LayoutBox{-13, -23, 0, 0}));
}

TEST(LayoutRect, MulDivContract) {
    EXPECT_EQ(layout::MulDivRound(1, 1, 2), 1);
    EXPECT_EQ(layout::MulDivRound(-1, 1, 2), -1);
    EXPECT_EQ(layout::MulDivRound(5, 3, -2), -8);
    // A zero divisor returns -1, which is also the valid result of -0.5 above, so -1 alone doesn't
    // prove failure.
    EXPECT_EQ(layout::MulDivRound(5, 3, 0), -1);
    EXPECT_EQ(layout::MulDivRound(0x7FFFFFFF, 4, 2), -1);
    EXPECT_EQ(layout::MulDivRound(0x7FFFFFFF, 2, 2), 0x7FFFFFFF);
}

}  // namespace
