// The launch operations of the hook window: the Clip, Note and desktop launches decided in
// launcher/logic, carried out here.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "common/SessionHelpers.h"
#include "common/StoreApps.h"
#include "common/TaskManager.h"
#include "common/TaskNames.h"
#include "common/UsageStats.h"
#include "launcher/app/HookDialog.h"
#include "launcher/app/LauncherRegistry.h"
#include "launcher/app/OrvoClipWarningDlg.h"

namespace {

// QESVirtualInput shows the desktop and ends. The launcher waits for it, but never longer than
// this: a sibling that hangs must not freeze the resident launcher for the rest of the session.
constexpr DWORD kShowDesktopWaitMs = 5000;

// This program's folder, without a trailing backslash.
std::wstring OwnFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        // A truncated result returns the full buffer size, so only a length below it is a complete
        // path. The buffer doubles from 260 through 520 and 1040 up to 33280, where the loop gives
        // up and returns an empty string.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            const std::wstring file(path.data(), length);
            const size_t slash = file.find_last_of(L'\\');
            return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash);
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

// "\Dren\Snipora\Snipora.exe" under the program-files folder as this process sees it; empty when
// that folder is unknown.
std::wstring SniporaPath() {
    wchar_t* folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &folder)) && folder)
        path = std::wstring(folder) + L"\\Dren\\Snipora\\Snipora.exe";
    // The shell's buffer has to be released even when the call failed; CoTaskMemFree accepts null.
    CoTaskMemFree(folder);
    return path;
}

bool FileExists(const std::wstring& path) {
    // An empty path is treated like a missing file, so callers can pass the result of SniporaPath
    // unchecked.
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Joins the two words into one event: "Clip" and "Key" would give "Orvo
// Clip(desktop),launch,Clip,Key". If either is null, nothing is recorded.
void RecordUsage(const wchar_t* what, const wchar_t* how) {
    if (what && how)
        usage::RecordEvent((std::wstring(L"Orvo Clip(desktop),launch,") + what + L"," + how).c_str());
}

}  // namespace

// The system as the launch decisions see it.
class CLaunchEnvironment : public launch::ILaunchEnvironment {
public:
    // The leading :: selects the global function; without it the method would call itself.
    bool IsPackageFamilyInstalled(const wchar_t* family) override { return ::IsPackageFamilyInstalled(family); }
    bool IsVideoProgramRunning() override {
        // The result is used as an index into the program list, so 0 already means a match and
        // only a negative value means that none runs.
        return FirstProcessInConsoleSession(launch::kVideoPrograms, launch::kVideoProgramCount) >= 0;
    }
    bool IsAdministratorsMember() override { return ::IsAdministratorsMember(); }
    bool SniporaExists() override { return FileExists(SniporaPath()); }
    std::wstring FnSetting() override { return CRegistryMgr().GetString(regnames::kStartup, regnames::kFn); }
    std::wstring PenLaunchOrvoPaper() override {
        return CRegistryMgr().GetString(launcherreg::kStartup, launcherreg::kPenLaunchOrvoPaper);
    }
};

void CHookDialog::StartUsageStatistics() {
    // Started on the first launch rather than with the window; the flag keeps later launches from
    // starting it again.
    if (!usageStarted_) {
        usage::Start();
        usageStarted_ = true;
    }
}

void CHookDialog::ClipLaunch() {
    StartUsageStatistics();
    CLaunchEnvironment environment;
    // The plan is complete before anything is carried out, so the decisions see the system as it
    // was before the desktop is prepared or a window opens.
    CarryOut(launch::PlanClipLaunch(environment, launchSource_));
}

void CHookDialog::NoteLaunch() {
    StartUsageStatistics();
    CLaunchEnvironment environment;
    CarryOut(launch::PlanNoteLaunch(environment));
}

// Desktop preparation comes first, then at most one start or one notice. Only Start::Nothing falls
// through to the notice; the other starts return before it, even when the start fails.
void CHookDialog::CarryOut(const launch::LaunchPlan& plan) {
    if (plan.prepareDesktop)
        PrepareDesktop();
    switch (plan.start) {
    case launch::Start::Nothing:
        break;
    case launch::Start::StoreAppDirect:
    case launch::Start::StoreAppTask:
        RecordUsage(plan.usageWhat, plan.usageHow);
        StartStoreApp(plan);
        return;
    case launch::Start::Snipora:
        // Recorded only after a successful start, unlike the store app branch, which records
        // before it tries.
        if (StartSnipora())
            RecordUsage(plan.usageWhat, plan.usageHow);
        return;
    }
    if (plan.noticeKind != 0) {
        // Recorded before the notice opens, since OpenNotice does not return until the user has
        // closed it.
        RecordUsage(plan.usageWhat, plan.usageHow);
        OpenNotice(plan.noticeKind);
    }
}

void CHookDialog::PrepareDesktop() {
    const std::wstring program = OwnFolder() + L"\\QESVirtualInput.exe";
    if (FileExists(program)) {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof(info);
        // NOCLOSEPROCESS supplies the process handle for the wait below, and NO_UI suppresses the
        // shell's error boxes. The handle can be null even on success, hence the second test.
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
        info.lpVerb = L"open";
        info.lpFile = program.c_str();
        info.lpParameters = L"-Unveil";
        info.nShow = SW_HIDE;
        if (ShellExecuteExW(&info) && info.hProcess) {
            WaitForSingleObject(info.hProcess, kShowDesktopWaitMs);
            CloseHandle(info.hProcess);
        }
    }
    // Done last, so the helper's change to the desktop comes before this window is brought
    // forward, and done even when the helper is absent.
    ForceForegroundRaiseFirst(hwnd());
}

void CHookDialog::PublishNoticeState() {
    // Kind 1 is left out on purpose: with only that notice open, the reader keeps posting
    // triggers. Call this after every change to notices_, or the reader works from a stale flag.
    reader_.SetBlockingNoticeOpen(notices_[launch::kNoticeSniporaMissing] != nullptr ||
                                  notices_[launch::kNoticeVideoRunning] != nullptr);
}

void CHookDialog::OpenNotice(int kind) {
    // Kinds index notices_ directly, so anything outside 1 to 3 is turned away before the array is
    // touched.
    if (kind < 1 || kind > 3)
        return;
    // The modal loop below keeps dispatching messages, so a second trigger can arrive here while a
    // notice of this kind is open. It brings that notice forward instead of stacking another.
    if (notices_[kind]) {
        if (notices_[kind]->hwnd())
            ForceForegroundActivateFirst(notices_[kind]->hwnd());
        return;
    }
    COrvoClipWarningDlg notice(kind);
    // The array holds a pointer to a local object, valid only while DoModal runs; it must be
    // cleared before this function returns.
    notices_[kind] = &notice;
    PublishNoticeState();
    notice.DoModal(hwnd());
    notices_[kind] = nullptr;
    PublishNoticeState();
}

void CHookDialog::StartStoreApp(const launch::LaunchPlan& plan) {
    const std::wstring folder = OwnFolder();
    // By full path: a program of that name in the working folder or on the search path never
    // runs in its place.
    const std::wstring program = folder + L"\\" + tasknames::kShellAppvokeProgram;
    if (plan.start == launch::Start::StoreAppTask) {
        CTaskManager::RegisterImmediateTask(tasknames::kLauncherFolderPath, tasknames::kAppvokeTask,
                                            tasknames::kAppvokeTask, program.c_str(), folder.c_str(),
                                            plan.storeAppSwitch);
        // A launch during the countdown restarts it, so the cleanup delay runs from the latest
        // registration and does not cut short a task just created.
        if (taskCleanupTimer_) {
            KillTimer(hwnd(), taskCleanupTimer_);
            taskCleanupTimer_ = 0;
        }
        taskCleanupTimer_ = SetTimer(hwnd(), kTaskCleanupTimer, kTaskCleanupMs, nullptr);
        return;
    }
    ShellExecuteW(nullptr, L"open", program.c_str(), plan.storeAppSwitch, folder.c_str(), SW_SHOW);
}

// True means the shell accepted the start, not that the program is ready. With error boxes
// suppressed, the return value is the only sign of failure.
bool CHookDialog::StartSnipora() {
    const std::wstring program = SniporaPath();
    if (program.empty())
        return false;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = L"/LaunchSP";
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}
