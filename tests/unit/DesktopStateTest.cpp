/*
 * Checks two decisions on plain values, with no window involved. Fold is run over a table of
 * previous state, launcher answer and monitor modes, each row giving the one state that must
 * result. ShouldBringForward is then asked directly about pairs of states and request counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../support/CaseNames.h"
#include "snipora/logic/DesktopState.h"

namespace {

using namespace desktopstate;

struct FoldCase {
    int current;
    bool asked, launcherVisible;
    std::vector<int> monitors;
    int expected;
};

class DesktopStateFold : public testing::TestWithParam<FoldCase> {};

TEST_P(DesktopStateFold, LauncherFirstThenTheMonitorEnumeratedLast) {
    const FoldCase& c = GetParam();
    EXPECT_EQ(Fold(c.current, c.asked, c.launcherVisible, c.monitors.data(), c.monitors.size()), c.expected);
}

// The last monitor decides: {kModeApp, kModeNoApp} gives kDesktop, the reverse order kAppVisible.
// A failed question or an empty list keeps the current state, and a mode such as 7 gives kUnknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopStateFold,
    testing::Values(FoldCase{kAppVisible, false, true, {kModeNoApp}, kAppVisible},  // the question failed
                    FoldCase{kDesktop, true, true, {kModeNoApp}, kStartScreen},
                    FoldCase{kStartScreen, true, false, {kModeNoApp}, kDesktop},
                    FoldCase{kDesktop, true, false, {kModeApp}, kAppVisible},
                    FoldCase{kDesktop, true, false, {kModeApp, kModeNoApp}, kDesktop},  // app on the first
                    FoldCase{kStartScreen, true, false, {kModeNoApp, kModeApp}, kAppVisible},
                    FoldCase{kDesktop, true, false, {kModeNoApp, 7}, kUnknown},
                    FoldCase{kStartScreen, true, false, {}, kStartScreen}),
    testsupport::CaseNumber());

TEST(DesktopStateReturn, OnlyAReturnWithANewRequestBringsTheWindowForward) {
    // The new state comes first, then the old one, then the current and the last handled request
    // count.
    EXPECT_TRUE(ShouldBringForward(kDesktop, kStartScreen, 1, 0));
    EXPECT_TRUE(ShouldBringForward(kDesktop, kAppVisible, 3, 1));
    EXPECT_FALSE(ShouldBringForward(kDesktop, kStartScreen, 1, 1)) << "no request since the last time";
    EXPECT_FALSE(ShouldBringForward(kDesktop, kDesktop, 2, 0)) << "the desktop was already there";
    EXPECT_FALSE(ShouldBringForward(kStartScreen, kDesktop, 2, 0));
    EXPECT_FALSE(ShouldBringForward(kAppVisible, kStartScreen, 2, 0));
}

}  // namespace
