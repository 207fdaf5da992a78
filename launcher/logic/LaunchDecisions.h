#pragma once
#include <string>
#include <string_view>

// What a trigger of the launcher starts: the Orvo Clip or Orvo Paper store app (through
// ShellAppvoke, directly or through the one-shot task "Appvoke"), Snipora, or a notice that
// says why nothing started. The decisions ask the system through ILaunchEnvironment, only what
// they need and in the order listed here; the window side carries the plan out.
namespace launch {

enum class Source {
    PenButton = 0,
    FnKey = 1,
};

// Executable names of the maker's television and video programs. A process whose name contains
// one of them (ignoring case) in the active console session keeps the clip from starting: the
// clip would freeze a protected video.
inline constexpr const wchar_t* kVideoPrograms[] = {
    L"DrenTVPlayer.exe", L"DrenTuner.exe", L"DrenDVDPlayer.exe",
    L"OrvoCinema.exe",   L"OrvoVideo.exe", L"DrenMediaGuide.exe",
};
inline constexpr int kVideoProgramCount = sizeof(kVideoPrograms) / sizeof(kVideoPrograms[0]);

inline constexpr int kNoticeOrvoPaperMissing = 1;
inline constexpr int kNoticeSniporaMissing = 2;
inline constexpr int kNoticeVideoRunning = 3;

class ILaunchEnvironment {
public:
    virtual ~ILaunchEnvironment() = default;
    virtual bool IsPackageFamilyInstalled(const wchar_t* family) = 0;
    virtual bool IsVideoProgramRunning() = 0;
    virtual bool IsAdministratorsMember() = 0;
    virtual bool SniporaExists() = 0;
    // Text of the "Fn" setting under Snipora's start-up key; empty when key or value is missing.
    virtual std::wstring FnSetting() = 0;
    // Text of "Pen Launch Orvo Paper" under the launcher's start-up key; empty when missing.
    virtual std::wstring PenLaunchOrvoPaper() = 0;
};

enum class Start {
    Nothing,
    StoreAppDirect,  // ShellAppvoke from the launcher's folder
    StoreAppTask,    // the task "Appvoke" (register and run), deleted again by timer 2
    Snipora,         // "/LaunchSP"
};

struct LaunchPlan {
    bool prepareDesktop = false;  // QESVirtualInput "-Unveil", then the hook window forward
    int noticeKind = 0;           // 0: none
    Start start = Start::Nothing;
    const wchar_t* storeAppSwitch = nullptr;  // "/ExecuteClip" or "/ExecuteNote"
    // The usage event: recorded before a store-app start or a notice, and after Snipora only
    // when it started. Null: none.
    const wchar_t* usageWhat = nullptr;  // "Clip" or "Note"
    const wchar_t* usageHow = nullptr;   // "Fn+1", "PenButton" or "Message"
};

// Fn+1, the hot-key device and the barrel click.
LaunchPlan PlanClipLaunch(ILaunchEnvironment& env, Source source);
// The top-button click.
LaunchPlan PlanNoteLaunch(ILaunchEnvironment& env);
// The Clip launch's fallback when the Orvo Clip store app is missing.
LaunchPlan PlanDesktopLaunch(ILaunchEnvironment& env, Source source);

// "ON" 1, "OFF" 0 (any letter case), anything else -1.
int ParseOnOff(std::wstring_view text);
// The "Fn" setting is off only when it holds "OFF" in any letter case.
inline bool FnSettingOff(std::wstring_view text) {
    return ParseOnOff(text) == 0;
}

}  // namespace launch
