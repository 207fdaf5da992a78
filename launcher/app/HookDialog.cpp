/*
 * Turns the messages reaching a hidden window into clip and note launches. WM_CREATE starts the
 * trigger sources and records in the registry what was found; HandleMessage then sends each
 * message to its handler. Clip triggers must pass AcceptClipTrigger, which closes the gate until a
 * timer message reopens it, so the thread has to keep pumping messages. Note launches do not ask
 * the gate here.
 */
#include "launcher/app/HookDialog.h"

#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "common/SessionHelpers.h"
#include "common/StoreApps.h"
#include "common/TaskManager.h"
#include "common/TaskNames.h"
#include "common/TempClipFiles.h"
#include "common/UsageStats.h"
#include "framework/App.h"
#include "launcher/app/LauncherRegistry.h"
#include "launcher/app/OrvoClipWarningDlg.h"
#include "launcher/logic/HotKeyDevice.h"

CHookDialog::CHookDialog() {
    CRegistryMgr registry;
    const DWORD shortest = registry.EnsureDWORD(launcherreg::kSetting, launcherreg::kTimer1, launcherreg::kTimer1Default);
    const DWORD longest = registry.EnsureDWORD(launcherreg::kSetting, launcherreg::kTimer2, launcherreg::kTimer2Default);
    gesture_.SetBounds(shortest, longest);
}

CHookDialog::~CHookDialog() {
    if (usageStarted_)
        usage::Stop();
    // The base destructor unbinds the object before it destroys a window still alive, so OnDestroy
    // does not run then and the reader has to be stopped here.
    reader_.Stop();
    drnUtils_.Unregister();
}

bool CHookDialog::CreateHookWindow() {
    return Create(kClassName, 0, 0, kTitle, 0, 0, 0, 0, nullptr);
}

LRESULT CHookDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The number is known only at run time, so it cannot be a case label. While it is 0 the first
    // test keeps WM_NULL, which is also 0, from matching.
    if (drenAsyncEvent_ != 0 && msg == drenAsyncEvent_) {
        OnDrenAsyncEvent(wParam, lParam);
        return 0;
    }
    switch (msg) {
    case WM_CREATE:
        return OnCreate(msg, wParam, lParam);
    case hotkey::kReportMessage:
        OnHotKeyReport();
        return 0;
    case WM_INPUT:
        OnInput(reinterpret_cast<HRAWINPUT>(lParam));
        // DefWindowProc still has to see WM_INPUT, as it does the system's cleanup for the input.
        return DefaultHandler(msg, wParam, lParam);
    case WM_TIMER:
        OnTimer(wParam);
        return DefaultHandler(msg, wParam, lParam);
    case WM_QUERYENDSESSION:
        OnQueryEndSession();
        return TRUE;
    case WM_ENDSESSION:
        OnEndSession(wParam != FALSE);
        return 0;
    // Swallowed because DefWindowProc would answer WM_CLOSE by destroying the window.
    case WM_CLOSE:
        return 0;
    case WM_DESTROY: {
        const LRESULT result = DefaultHandler(msg, wParam, lParam);
        OnDestroy();
        return result;
    }
    default:
        return DefaultHandler(msg, wParam, lParam);
    }
}

LRESULT CHookDialog::OnCreate(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Returning -1 makes CreateWindowExW fail, and so CreateHookWindow returns false.
    if (DefaultHandler(msg, wParam, lParam) == -1)
        return -1;
    reader_.Start(hwnd());
    // When the library refuses or is missing, drenAsyncEvent_ stays 0 and the Fn+1 branch stays
    // off; the window is created all the same.
    if (drnUtils_.Register(hwnd()))
        drenAsyncEvent_ = RegisterWindowMessageW(L"DrenAsyncEvent");
    // Register runs only after a successful Discover. A failure of either does not stop creation,
    // it is just published as "N".
    const bool penRegistered = pen_.Discover() && pen_.Register(hwnd());
    PublishPresence(penRegistered);
    return 0;
}

// The values under regnames::kStartup are fixed, whatever was detected. The detected state goes
// under launcherreg::kStartup.
void CHookDialog::PublishPresence(bool penRegistered) {
    CRegistryMgr registry;
    if (!registry.KeyExists(regnames::kStartup))
        registry.CreateKey(regnames::kStartup);
    registry.SetString(regnames::kStartup, regnames::kIsPenExist, L"N");
    registry.SetString(regnames::kStartup, regnames::kIsNoteAnytimeExist, L"N");
    registry.SetString(regnames::kStartup, regnames::kPenLaunchSP, regnames::kOn);
    registry.SetString(regnames::kStartup, regnames::kPenLaunchNote, regnames::kOn);

    if (!registry.KeyExists(launcherreg::kStartup))
        registry.CreateKey(launcherreg::kStartup);
    registry.SetString(launcherreg::kStartup, launcherreg::kIsPenExist, penRegistered ? L"Y" : L"N");
    registry.SetString(launcherreg::kStartup, launcherreg::kIsOrvoClipExist,
                       IsPackageFamilyInstalled(storeapps::kOrvoClipFamily) ? L"Y" : L"N");
    registry.SetString(launcherreg::kStartup, launcherreg::kIsOrvoPaperExist,
                       IsPackageFamilyInstalled(storeapps::kOrvoPaperFamily) ? L"Y" : L"N");
}

bool CHookDialog::AcceptClipTrigger() {
    if (!gate_.TryAccept())
        return false;
    // Started only for an accepted trigger, so dropped ones do not put off the reopening.
    SetTimer(hwnd(), kGateTimer, CTriggerGate::kReopenMs, nullptr);
    return true;
}

void CHookDialog::OnDrenAsyncEvent(WPARAM wParam, LPARAM lParam) {
    // The gate is tested before launchSource_ is set, so an Fn+1 press that is dropped leaves the
    // source of the earlier trigger in place.
    if (!IsActiveConsoleSession() || wParam != kFnEventWParam || lParam != kFnOneLParam || !gate_.IsReady())
        return;
    launchSource_ = launch::Source::FnKey;
    AcceptClipTrigger();
    ClipLaunch();
}

// The launch source stays as the previous accepted trigger set it: the device's report is
// neither Fn+1 nor the pen.
void CHookDialog::OnHotKeyReport() {
    if (AcceptClipTrigger())
        ClipLaunch();
}

void CHookDialog::OnInput(HRAWINPUT input) {
    // One WM_INPUT can yield several reports. They are fed in order, and each may complete a
    // click.
    for (const uint32_t flags : pen_.DecodeReports(input)) {
        // The gesture's history already holds this report when the action runs, so a notice's
        // modal loop that handles further WM_INPUT never works on a stale history.
        const pen::GestureResult result = gesture_.Feed(flags, GetTickCount());
        if (result.barrelClick) {
            launchSource_ = launch::Source::PenButton;
            BarrelAction();
        }
        if (result.invertClick)
            NoteLaunch();
    }
}

void CHookDialog::BarrelAction() {
    CRegistryMgr registry;
    // Read anew at each click, so a changed setting works without a restart. Anything that does
    // not parse to 1 means no launch.
    if (launch::ParseOnOff(registry.GetString(launcherreg::kStartup, launcherreg::kPenLaunchOrvoClip)) != 1)
        return;
    if (AcceptClipTrigger())
        ClipLaunch();
}

void CHookDialog::OnTimer(UINT_PTR id) {
    if (id == kGateTimer) {
        // Window timers repeat until killed, so this makes the gate timer fire once per accepted
        // trigger.
        KillTimer(hwnd(), kGateTimer);
        gate_.Reopen();
    } else if (id == kTaskCleanupTimer) {
        // The id is forgotten only when KillTimer succeeds; the task is deleted on each tick
        // either way.
        if (taskCleanupTimer_ && KillTimer(hwnd(), taskCleanupTimer_))
            taskCleanupTimer_ = 0;
        CTaskManager::DeleteTaskAndFolder(tasknames::kAppvokeTask);
    }
}

void CHookDialog::OnQueryEndSession() {
    // Slot 0 is not used, and a null slot means that no notice of that kind is open. Kinds are
    // ended from 3 down to 1.
    for (int kind : {3, 2, 1}) {
        if (notices_[kind])
            notices_[kind]->EndDialog(1);
    }
}

void CHookDialog::OnEndSession(bool ending) {
    DeleteTempClipFiles();
    // wParam is zero when the session does not end after all; then the launcher keeps running.
    if (ending)
        PostQuitMessage(1);
}

void CHookDialog::OnDestroy() {
    // The destructor stops the reader again, so Stop has to bear a second call.
    reader_.Stop();
}
