// The stylus gestures over recorded flag sequences with their tick counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "../support/CaseNames.h"
#include "launcher/logic/PenGesture.h"

namespace {

using pen::CPenGesture;

struct Report {
    uint32_t flags;
    uint32_t tick;
};

struct Clicks {
    int barrel = 0;
    int invert = 0;
};

Clicks Play(CPenGesture& gesture, const std::vector<Report>& reports) {
    Clicks clicks;
    for (const Report& r : reports) {
        const pen::GestureResult result = gesture.Feed(r.flags, r.tick);
        clicks.barrel += result.barrelClick;
        clicks.invert += result.invertClick;
    }
    return clicks;
}

// Hover, barrel pressed at `start`, released `held` ms later.
std::vector<Report> BarrelClick(uint32_t start, uint32_t held) {
    return {{0x01, start - 20}, {0x05, start}, {0x05, start + held / 2}, {0x01, start + held}};
}

// Top button: out of range, inverted hover at `start`, gone `held` ms later.
std::vector<Report> InvertClick(uint32_t start, uint32_t held) {
    return {{0x00, start - 20}, {0x11, start}, {0x11, start + held / 2}, {0x00, start + held}};
}

struct HeldCase {
    uint32_t start;
    uint32_t held;
    bool click;
};

class PenGestureHeld : public testing::TestWithParam<HeldCase> {};

// The bounds are inclusive on both ends, and the held time is an unsigned difference that
// survives the tick count wrapping between press and release.
TEST_P(PenGestureHeld, BarrelAndInvertClickOnlyWithinTheBounds) {
    const HeldCase c = GetParam();
    CPenGesture barrel(100, 300);
    EXPECT_EQ(Play(barrel, BarrelClick(c.start, c.held)).barrel, c.click ? 1 : 0);
    EXPECT_FALSE(barrel.BarrelPending());
    CPenGesture invert(100, 300);
    EXPECT_EQ(Play(invert, InvertClick(c.start, c.held)).invert, c.click ? 1 : 0);
    EXPECT_FALSE(invert.InvertPending());
}

INSTANTIATE_TEST_SUITE_P(Table,
                         PenGestureHeld,
                         testing::Values(HeldCase{5000, 100, true},
                                         HeldCase{5000, 300, true},
                                         HeldCase{5000, 200, true},
                                         HeldCase{5000, 99, false},
                                         HeldCase{5000, 301, false},
                                         HeldCase{5000, 0, false},
                                         // press 150 ms before the wrap, release 50 ms after it
                                         HeldCase{0xFFFFFF6Au, 200, true},
                                         HeldCase{0xFFFFFF6Au, 99, false},
                                         HeldCase{0xFFFFFFF0u, 400, false}),
                         testsupport::CaseNumber());

TEST(PenGesture, ReadsTheTimerBoundsGiven) {
    CPenGesture gesture(50, 60);
    EXPECT_EQ(Play(gesture, BarrelClick(1000, 55)).barrel, 1);
    EXPECT_EQ(Play(gesture, BarrelClick(2000, 100)).barrel, 0);
    gesture.SetBounds(100, 300);
    EXPECT_EQ(Play(gesture, BarrelClick(3000, 100)).barrel, 1);
}

// The pen leaves range with the button down: no launch, the click stays pending, and the next
// click is timed from the old press (here far too long: it only clears the pending state).
TEST(PenGesture, PenLiftedDuringPressKeepsItPendingFromTheOldPress) {
    CPenGesture gesture(100, 300);
    Clicks clicks = Play(gesture, {{0x01, 1000}, {0x05, 1020}, {0x00, 1100}});
    EXPECT_EQ(clicks.barrel, 0);
    EXPECT_TRUE(gesture.BarrelPending());
    clicks = Play(gesture, BarrelClick(5000, 150));
    EXPECT_EQ(clicks.barrel, 0) << "timed from the press at 1020, not 5000";
    EXPECT_FALSE(gesture.BarrelPending());
    // After that the gesture works as before.
    EXPECT_EQ(Play(gesture, BarrelClick(9000, 150)).barrel, 1);

    // A pending press that returns soon enough is still a click from the old press.
    CPenGesture quick(100, 300);
    clicks = Play(quick, {{0x01, 1000}, {0x05, 1020}, {0x00, 1050}, {0x01, 1080}, {0x05, 1100}, {0x01, 1200}});
    EXPECT_EQ(clicks.barrel, 1);
}

// With the tip on the screen the flags carry 0x02: the values never match the gesture's.
TEST(PenGesture, TipSwitchOrEraserIsNoGesture) {
    const std::vector<std::vector<Report>> sequences = {
        {{0x03, 1000}, {0x07, 1020}, {0x03, 1170}},
        {{0x01, 1000}, {0x07, 1020}, {0x01, 1170}},
        {{0x01, 1000}, {0x25, 1020}, {0x01, 1170}},
        {{0x00, 1000}, {0x13, 1020}, {0x00, 1170}},
        {{0x00, 1000}, {0x31, 1020}, {0x00, 1170}},
        {{0x02, 1000}, {0x12, 1020}, {0x02, 1170}},
    };
    for (size_t i = 0; i < sequences.size(); ++i) {
        CPenGesture gesture(100, 300);
        const Clicks clicks = Play(gesture, sequences[i]);
        EXPECT_EQ(clicks.barrel, 0) << "sequence " << i;
        EXPECT_EQ(clicks.invert, 0) << "sequence " << i;
        EXPECT_FALSE(gesture.BarrelPending()) << "sequence " << i;
        EXPECT_FALSE(gesture.InvertPending()) << "sequence " << i;
    }
}

// Repeated reports with the same flags leave the history alone; a change in between (for
// example the pen touching) breaks the release sequence.
TEST(PenGesture, HistoryRecordsOnlyChanges) {
    CPenGesture gesture(100, 300);
    Play(gesture, {{0x01, 1000}, {0x01, 1010}, {0x05, 1020}, {0x05, 1030}, {0x05, 1040}});
    EXPECT_EQ(gesture.PreviousButOne(), 0x01u);
    EXPECT_EQ(gesture.Previous(), 0x05u);
    EXPECT_EQ(Play(gesture, {{0x07, 1100}, {0x05, 1120}, {0x01, 1150}}).barrel, 0)
        << "0x01 after 0x07, 0x05 is not the release sequence";
    EXPECT_TRUE(gesture.BarrelPending());
}

// The history already holds this report when Feed reports the click: a nested report (from
// a notice's modal loop) sees the release, not the press, and cannot click a second time.
TEST(PenGesture, HistoryIsUpToDateWhenTheClickIsReported) {
    CPenGesture gesture(100, 300);
    Play(gesture, {{0x01, 1000}, {0x05, 1020}});
    const pen::GestureResult result = gesture.Feed(0x01, 1170);
    ASSERT_TRUE(result.barrelClick);
    EXPECT_EQ(gesture.Previous(), 0x01u);
    EXPECT_EQ(gesture.PreviousButOne(), 0x05u);
    // The same report seen again inside the action's loop does nothing.
    EXPECT_FALSE(gesture.Feed(0x01, 1171).barrelClick);
    EXPECT_FALSE(gesture.Feed(0x05, 1180).barrelClick);
    EXPECT_TRUE(gesture.BarrelPending());
}

// Invert clicks have no gate of their own: two in a row both count.
TEST(PenGesture, InvertClicksFollowEachOtherImmediately) {
    CPenGesture gesture(100, 300);
    std::vector<Report> reports = InvertClick(1000, 150);
    const std::vector<Report> second = InvertClick(1160, 150);
    reports.insert(reports.end(), second.begin(), second.end());
    EXPECT_EQ(Play(gesture, reports).invert, 2);
}

// A raw-input message's reports: a message whose first report has id 3 is passed over whole;
// counts and sizes that would read past the buffer give nothing rather than a bad read.
TEST(PenGesture, ReportOffsetsOfARawInputMessage) {
    std::vector<uint8_t> buffer(24 + 3 * 10, 0);
    buffer[24] = 2;
    EXPECT_EQ(pen::ReportOffsets(buffer.data(), buffer.size(), 24, 10, 3), (std::vector<size_t>{24, 34, 44}));
    EXPECT_EQ(pen::ReportOffsets(buffer.data(), buffer.size(), 24, 10, 1), (std::vector<size_t>{24}));
    buffer[24] = 3;
    EXPECT_TRUE(pen::ReportOffsets(buffer.data(), buffer.size(), 24, 10, 3).empty());
    buffer[34] = 3;
    buffer[24] = 1;
    EXPECT_EQ(pen::ReportOffsets(buffer.data(), buffer.size(), 24, 10, 2).size(), 2u) << "only the first id counts";
    EXPECT_TRUE(pen::ReportOffsets(buffer.data(), buffer.size(), 24, 10, 4).empty());
    EXPECT_TRUE(pen::ReportOffsets(buffer.data(), buffer.size(), 24, 0, 3).empty());
    EXPECT_TRUE(pen::ReportOffsets(buffer.data(), buffer.size(), 24, 10, 0).empty());
    EXPECT_TRUE(pen::ReportOffsets(buffer.data(), buffer.size(), 60, 10, 1).empty());
    EXPECT_TRUE(pen::ReportOffsets(buffer.data(), buffer.size(), 24, SIZE_MAX / 2, 3).empty()) << "overflow";
}

TEST(PenGesture, UsageFlagsFromDigitizerUsages) {
    const uint16_t hover[] = {0x32};
    const uint16_t barrel[] = {0x44, 0x32, 0x30 /* tip pressure: nothing */};
    const uint16_t all[] = {0x32, 0x42, 0x44, 0x3C, 0x45, 0x47};
    EXPECT_EQ(pen::UsageFlags(hover, 1), 0x01u);
    EXPECT_EQ(pen::UsageFlags(barrel, 3), 0x05u);
    EXPECT_EQ(pen::UsageFlags(all, 6), 0x37u);
    EXPECT_EQ(pen::UsageFlags(nullptr, 0), 0u);
    EXPECT_TRUE(pen::IsPenDigitizer(0x1B96, 0x02));
    EXPECT_FALSE(pen::IsPenDigitizer(0x1B96, 0x01));
    EXPECT_FALSE(pen::IsPenDigitizer(0x056A, 0x02));
}

}  // namespace
