/*
 * Turns a trigger into a LaunchPlan and carries nothing out itself. The clip path prefers the
 * store app and falls back to PlanDesktopLaunch, while the note path depends on a setting and ends
 * in a notice when its app is missing. Each question to the environment is asked only if the
 * earlier answers leave the result open, so reordering the tests changes which outcome wins.
 */
#include "launcher/logic/LaunchDecisions.h"

#include "base/CommandLine.h"

namespace launch {

namespace {

constexpr wchar_t kOrvoClipFamily[] = L"5C2E71F0.OrvoClip_0h4tqz8wk1rmv";
constexpr wchar_t kOrvoPaperFamily[] = L"5C2E71F0.OrvoPaper_0h4tqz8wk1rmv";

const wchar_t* SourceWord(Source source) {
    return source == Source::FnKey ? L"Fn+1" : L"PenButton";
}

// Leaves `start` at Nothing. With the default arguments both usage words stay null, so the video
// notice records no usage event.
LaunchPlan Notice(int kind, const wchar_t* what = nullptr, const wchar_t* how = nullptr) {
    LaunchPlan plan;
    plan.prepareDesktop = true;
    plan.noticeKind = kind;
    plan.usageWhat = what;
    plan.usageHow = how;
    return plan;
}

LaunchPlan StoreApp(ILaunchEnvironment& env, const wchar_t* storeSwitch, const wchar_t* what, const wchar_t* how) {
    LaunchPlan plan;
    plan.start = env.IsAdministratorsMember() ? Start::StoreAppTask : Start::StoreAppDirect;
    plan.storeAppSwitch = storeSwitch;
    plan.usageWhat = what;
    plan.usageHow = how;
    return plan;
}

}  // namespace

int ParseOnOff(std::wstring_view text) {
    if (cmdline::SwitchEquals(text, L"ON"))
        return 1;
    if (cmdline::SwitchEquals(text, L"OFF"))
        return 0;
    return -1;
}

LaunchPlan PlanClipLaunch(ILaunchEnvironment& env, Source source) {
    if (!env.IsPackageFamilyInstalled(kOrvoClipFamily))
        return PlanDesktopLaunch(env, source);
    if (env.IsVideoProgramRunning())
        return Notice(kNoticeVideoRunning);
    return StoreApp(env, L"/ExecuteClip", L"Clip", SourceWord(source));
}

LaunchPlan PlanNoteLaunch(ILaunchEnvironment& env) {
    // OFF (0) and a missing or unknown text (-1) both give the empty plan, without a notice: only
    // ON lets the click go further.
    if (ParseOnOff(env.PenLaunchOrvoPaper()) != 1)
        return {};
    if (env.IsPackageFamilyInstalled(kOrvoPaperFamily))
        return StoreApp(env, L"/ExecuteNote", L"Note", L"PenButton");
    return Notice(kNoticeOrvoPaperMissing, L"Note", L"Message");
}

LaunchPlan PlanDesktopLaunch(ILaunchEnvironment& env, Source source) {
    if (!env.SniporaExists())
        return Notice(kNoticeSniporaMissing, L"Clip", L"Message");
    if (env.IsVideoProgramRunning())
        return Notice(kNoticeVideoRunning);
    LaunchPlan plan;
    // Tested after the two notices, so Fn+1 switched OFF still reports a missing Snipora or a
    // running video; otherwise it ends silently with the empty plan.
    if (source == Source::FnKey && FnSettingOff(env.FnSetting()))
        return plan;
    plan.start = Start::Snipora;
    plan.usageWhat = L"Clip";
    plan.usageHow = SourceWord(source);
    return plan;
}

}  // namespace launch
