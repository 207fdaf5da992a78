// The launcher's switches, the hot-key device's reports and the launch decisions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../support/CaseNames.h"
#include "launcher/logic/HotKeyDevice.h"
#include "launcher/logic/LaunchDecisions.h"
#include "launcher/logic/LauncherSwitches.h"
#include "launcher/logic/TriggerGate.h"

namespace {

// One row of the table below: the argument text as typed and the switch it must be read as.
struct SwitchCase {
    const wchar_t* args;
    LauncherSwitch expected;
};

class LauncherSwitchTable : public testing::TestWithParam<SwitchCase> {};

TEST_P(LauncherSwitchTable, Parses) {
    EXPECT_EQ(ParseLauncherSwitch(GetParam().args), GetParam().expected) << std::wstring(GetParam().args).c_str();
}

// The rows fix these rules: case doesn't matter, the last switch wins ("/Install /HaltAll" gives
// HaltAll), and a trailing blank spoils the name, so "/Install " is Unknown. Text without a slash
// or hyphen is None, but one anywhere makes it Unknown unless a known switch follows, as in
// "C:/dir/x" and "a-b". A hyphen doesn't introduce a known switch: "-Install" is Unknown.
INSTANTIATE_TEST_SUITE_P(Table,
                         LauncherSwitchTable,
                         testing::Values(SwitchCase{L"", LauncherSwitch::None},
                                         SwitchCase{L"plain words", LauncherSwitch::None},
                                         SwitchCase{L"/Install", LauncherSwitch::Install},
                                         SwitchCase{L"/iNSTALL", LauncherSwitch::Install},
                                         SwitchCase{L"/UnInstall", LauncherSwitch::UnInstall},
                                         SwitchCase{L"/UNINSTALL", LauncherSwitch::UnInstall},
                                         SwitchCase{L"/haltall", LauncherSwitch::HaltAll},
                                         SwitchCase{L"/Install ", LauncherSwitch::Unknown},
                                         SwitchCase{L"/Install /HaltAll", LauncherSwitch::HaltAll},
                                         SwitchCase{L"/HaltAll /Install", LauncherSwitch::Install},
                                         SwitchCase{L"-Install", LauncherSwitch::Unknown},
                                         SwitchCase{L"/Setting", LauncherSwitch::Unknown},
                                         SwitchCase{L"/", LauncherSwitch::Unknown},
                                         SwitchCase{L"C:/dir/x", LauncherSwitch::Unknown},
                                         SwitchCase{L"a-b", LauncherSwitch::Unknown}),
                         testsupport::CaseNumber());

// Vendor, product and usage page must all match. Three products are accepted, and each refused row
// changes a single value of the first accepted one, so each of the three tests is shown to matter.
TEST(HotKeyDevice, MatchesVendorProductsAndUsagePage) {
    EXPECT_TRUE(hotkey::IsHotKeyDevice(0x2B14, 0x0A31, 0xFF00));
    EXPECT_TRUE(hotkey::IsHotKeyDevice(0x2B14, 0x0A4C, 0xFF00));
    EXPECT_TRUE(hotkey::IsHotKeyDevice(0x2B14, 0x0A5F, 0xFF00));
    EXPECT_FALSE(hotkey::IsHotKeyDevice(0x2B14, 0x0A32, 0xFF00));
    EXPECT_FALSE(hotkey::IsHotKeyDevice(0x2B15, 0x0A31, 0xFF00));
    EXPECT_FALSE(hotkey::IsHotKeyDevice(0x2B14, 0x0A31, 0x0001)) << "the keyboard collection of the same device";
}

// Only the first two bytes decide, so a length of 2 is enough. With length 1 the same buffer is
// refused although its second byte is there: the length given counts, not the memory behind it. A
// null pointer is refused even with a length of 4. UsableReportLength draws the same line between
// 1 and 2.
TEST(HotKeyDevice, TriggerReportIsIdFourWith0x19) {
    const uint8_t trigger[] = {4, 0x19, 0, 0};
    const uint8_t otherKey[] = {4, 0x18, 0, 0};
    const uint8_t otherId[] = {5, 0x19};
    EXPECT_TRUE(hotkey::IsTriggerReport(trigger, 4));
    EXPECT_TRUE(hotkey::IsTriggerReport(trigger, 2));
    EXPECT_FALSE(hotkey::IsTriggerReport(trigger, 1));
    EXPECT_FALSE(hotkey::IsTriggerReport(trigger, 0));
    EXPECT_FALSE(hotkey::IsTriggerReport(nullptr, 4));
    EXPECT_FALSE(hotkey::IsTriggerReport(otherKey, 4));
    EXPECT_FALSE(hotkey::IsTriggerReport(otherId, 2));
    EXPECT_FALSE(hotkey::UsableReportLength(1));
    EXPECT_TRUE(hotkey::UsableReportLength(2));
}

// Accepting a trigger closes the gate by itself, so a repeat is refused until someone calls
// Reopen. A caller that never reopens it gets no further trigger.
TEST(TriggerGate, AcceptsOneTriggerUntilReopened) {
    CTriggerGate gate;
    EXPECT_TRUE(gate.TryAccept());
    EXPECT_FALSE(gate.TryAccept());
    EXPECT_FALSE(gate.IsReady());
    gate.Reopen();
    EXPECT_TRUE(gate.TryAccept());
}

// A scripted system that records which questions were asked, in order.
class ScriptedEnvironment : public launch::ILaunchEnvironment {
public:
    // By default only Snipora is present and the paper choice is ON, so a test sets just what
    // differs from that.
    bool orvoClip = false, orvoPaper = false, video = false, admin = false, snipora = true;
    std::wstring fn, paperChoice = L"ON";
    // Grows with each question and is never cleared, so a test that checks the order needs a fresh
    // environment for each plan.
    std::vector<std::string> asked;

    bool IsPackageFamilyInstalled(const wchar_t* family) override {
        // The full family name is compared. Any name but the clip one is recorded as
        // "package:paper", yet it is answered with orvoPaper only if it is exactly the paper one;
        // a misspelt name therefore counts as not installed.
        const std::wstring f(family);
        const bool clip = f == L"5C2E71F0.OrvoClip_0h4tqz8wk1rmv";
        asked.push_back(clip ? "package:clip" : "package:paper");
        return clip ? orvoClip : (f == L"5C2E71F0.OrvoPaper_0h4tqz8wk1rmv" && orvoPaper);
    }
    bool IsVideoProgramRunning() override {
        asked.push_back("video");
        return video;
    }
    bool IsAdministratorsMember() override {
        asked.push_back("admin");
        return admin;
    }
    bool SniporaExists() override {
        asked.push_back("snipora");
        return snipora;
    }
    std::wstring FnSetting() override {
        asked.push_back("fn");
        return fn;
    }
    std::wstring PenLaunchOrvoPaper() override {
        asked.push_back("paper-choice");
        return paperChoice;
    }
};

using launch::Source;
using launch::Start;

// The first six fields are the system's state and the source of the launch, the last three the
// plan expected from them. The rows below fill them by position, so a new field has to be added to
// each row in the same place.
struct ClipCase {
    bool orvoClip, video, admin, snipora;
    const wchar_t* fn;
    Source source;
    // expected
    Start start;
    int notice;
    const wchar_t* how;  // usage event's second word, null for none
};

class ClipLaunchTable : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipLaunchTable, Decides) {
    const ClipCase c = GetParam();
    ScriptedEnvironment env;
    env.orvoClip = c.orvoClip;
    env.video = c.video;
    env.admin = c.admin;
    env.snipora = c.snipora;
    env.fn = c.fn;
    const launch::LaunchPlan plan = launch::PlanClipLaunch(env, c.source);
    EXPECT_EQ(plan.start, c.start);
    EXPECT_EQ(plan.noticeKind, c.notice);
    // Checked for every row, so no plan may bring the desktop forward without a notice or show a
    // notice without it.
    EXPECT_EQ(plan.prepareDesktop, c.notice != 0) << "the desktop comes forward exactly before a notice";
    if (c.how) {
        // Has to stop the test, since building a wstring from a null pointer is undefined.
        ASSERT_NE(plan.usageHow, nullptr);
        EXPECT_EQ(std::wstring(plan.usageHow), c.how);
        EXPECT_EQ(std::wstring(plan.usageWhat), L"Clip");
    } else {
        EXPECT_EQ(plan.usageHow, nullptr);
    }
    // The switch is checked only for the two store app starts; the table says nothing about its
    // value in the other plans.
    if (plan.start == Start::StoreAppDirect || plan.start == Start::StoreAppTask) {
        EXPECT_EQ(std::wstring(plan.storeAppSwitch), L"/ExecuteClip");
    }
}

// With Orvo Clip present, admin alone turns StoreAppDirect into StoreAppTask. A running video
// program gives notice 3 and no usage event, while a missing Snipora gives notice 2 and the usage
// word "Message". The "Fn" value blocks only when it reads OFF in any case: "oFf" stops Fn+1, but
// "OFF " with a blank is no valid value and lets Snipora start.
INSTANTIATE_TEST_SUITE_P(
    Table,
    ClipLaunchTable,
    testing::Values(
        // Orvo Clip installed: the store app, Snipora and "Fn" never matter.
        ClipCase{true, false, false, true, L"OFF", Source::FnKey, Start::StoreAppDirect, 0, L"Fn+1"},
        ClipCase{true, false, true, true, L"", Source::PenButton, Start::StoreAppTask, 0, L"PenButton"},
        ClipCase{true, false, true, false, L"", Source::FnKey, Start::StoreAppTask, 0, L"Fn+1"},
        ClipCase{true, true, false, true, L"", Source::FnKey, Start::Nothing, 3, nullptr},
        // Orvo Clip missing: Snipora, by the "Fn" rule for Fn+1 only.
        ClipCase{false, false, false, true, L"OFF", Source::FnKey, Start::Nothing, 0, nullptr},
        ClipCase{false, false, false, true, L"oFf", Source::FnKey, Start::Nothing, 0, nullptr},
        ClipCase{false, false, false, true, L"ON", Source::FnKey, Start::Snipora, 0, L"Fn+1"},
        ClipCase{false, false, false, true, L"", Source::FnKey, Start::Snipora, 0, L"Fn+1"},
        ClipCase{false, false, false, true, L"OFF ", Source::FnKey, Start::Snipora, 0, L"Fn+1"},
        ClipCase{false, false, false, true, L"OFF", Source::PenButton, Start::Snipora, 0, L"PenButton"},
        ClipCase{false, true, false, true, L"", Source::PenButton, Start::Nothing, 3, nullptr},
        // Snipora missing comes before the video test.
        ClipCase{false, true, false, false, L"", Source::FnKey, Start::Nothing, 2, L"Message"},
        ClipCase{false, false, true, false, L"", Source::PenButton, Start::Nothing, 2, L"Message"}),
    testsupport::CaseNumber());

// The order matters as much as the answers: a question that can't change the plan must not be
// asked. With Orvo Clip installed, neither Snipora's presence nor the "Fn" setting is looked up.
TEST(LaunchDecisions, ClipLaunchAsksOnlyWhatItNeedsInOrder) {
    ScriptedEnvironment installed;
    installed.orvoClip = true;
    installed.admin = true;
    launch::PlanClipLaunch(installed, Source::FnKey);
    EXPECT_EQ(installed.asked, (std::vector<std::string>{"package:clip", "video", "admin"}));

    // Snipora is looked for before the video test, which is why its absence wins when both apply.
    // "Fn" comes last, and admin isn't asked at all, as it only chooses between the two store app
    // starts.
    ScriptedEnvironment desktop;
    launch::PlanClipLaunch(desktop, Source::FnKey);
    EXPECT_EQ(desktop.asked, (std::vector<std::string>{"package:clip", "snipora", "video", "fn"}));

    ScriptedEnvironment pen;
    launch::PlanClipLaunch(pen, Source::PenButton);
    EXPECT_EQ(pen.asked, (std::vector<std::string>{"package:clip", "snipora", "video"})) << "no Fn rule for the pen";
}

TEST(LaunchDecisions, NoteLaunch) {
    // The choice is asked first and OFF ends the decision there: Orvo Paper is installed here, yet
    // its package isn't even looked up.
    ScriptedEnvironment off;
    off.paperChoice = L"OFF";
    off.orvoPaper = true;
    launch::LaunchPlan plan = launch::PlanNoteLaunch(off);
    EXPECT_EQ(plan.start, Start::Nothing);
    EXPECT_EQ(plan.noticeKind, 0);
    EXPECT_EQ(plan.usageWhat, nullptr) << "not even a usage event";
    EXPECT_EQ(off.asked, (std::vector<std::string>{"paper-choice"}));

    // Only a clear ON lets the note start. An empty or unreadable value acts like OFF, the
    // opposite of the "Fn" setting, where such a value lets Snipora start.
    for (const wchar_t* unset : {L"", L"yes", L"ON "}) {
        ScriptedEnvironment env;
        env.paperChoice = unset;
        EXPECT_EQ(launch::PlanNoteLaunch(env).start, Start::Nothing);
    }

    // The paper choice keeps its default ON, so the missing package is what decides. The video
    // flag is set to show that the result is still notice 1 and not the 3 of a clip launch.
    ScriptedEnvironment missing;
    missing.video = true;
    plan = launch::PlanNoteLaunch(missing);
    EXPECT_EQ(plan.noticeKind, 1) << "the video test does not apply";
    EXPECT_TRUE(plan.prepareDesktop);
    // Both words are joined into one string so that a single comparison covers the pair. The first
    // has to become a wstring, since two pointers can't be added.
    EXPECT_EQ(std::wstring(plan.usageWhat) + L"," + plan.usageHow, L"Note,Message");

    ScriptedEnvironment installed;
    installed.orvoPaper = true;
    // Lower case on purpose: the choice is read without regard to case.
    installed.paperChoice = L"on";
    plan = launch::PlanNoteLaunch(installed);
    EXPECT_EQ(plan.start, Start::StoreAppDirect);
    EXPECT_EQ(std::wstring(plan.storeAppSwitch), L"/ExecuteNote");
    EXPECT_EQ(std::wstring(plan.usageWhat) + L"," + plan.usageHow, L"Note,PenButton");
    // The same environment is planned again with only admin changed, so the move from the direct
    // start to the task is due to that flag alone.
    installed.admin = true;
    EXPECT_EQ(launch::PlanNoteLaunch(installed).start, Start::StoreAppTask);
}

// Three results, not two: 1 for on, 0 for off and -1 for anything else, so that each caller can
// decide what an unset value means. Case is ignored but blanks are not trimmed: " ON" gives -1,
// and so does "1".
TEST(LaunchDecisions, OnOffValues) {
    EXPECT_EQ(launch::ParseOnOff(L"ON"), 1);
    EXPECT_EQ(launch::ParseOnOff(L"On"), 1);
    EXPECT_EQ(launch::ParseOnOff(L"off"), 0);
    EXPECT_EQ(launch::ParseOnOff(L""), -1);
    EXPECT_EQ(launch::ParseOnOff(L"1"), -1);
    EXPECT_EQ(launch::ParseOnOff(L" ON"), -1);
}

}  // namespace
