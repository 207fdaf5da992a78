#pragma once
#include <windows.h>

#include <memory>

#include "framework/Window.h"
#include "launcher/app/DrnUtilsWndRegister.h"
#include "launcher/app/HotKeyReader.h"
#include "launcher/app/PenInput.h"
#include "launcher/logic/LaunchDecisions.h"
#include "launcher/logic/PenGesture.h"
#include "launcher/logic/TriggerGate.h"

class COrvoClipWarningDlg;

// The launcher's hidden window. It is never shown and cannot be closed with WM_CLOSE; every
// trigger arrives here as a message: Fn+1 from DrnUtils ("DrenAsyncEvent"), 0x9F40 from the
// hot-key device reader, WM_INPUT from the pen. Launches and notices run on its thread.
class CHookDialog : public CWindowBase {
public:
    static constexpr wchar_t kTitle[] = L"ORVO_HookMessageWindow";
    static constexpr wchar_t kClassName[] = L"OrvoClipHookWindow";
    static constexpr UINT_PTR kGateTimer = CTriggerGate::kTimerId;
    static constexpr UINT_PTR kTaskCleanupTimer = 2;
    static constexpr UINT kTaskCleanupMs = 1000;
    static constexpr WPARAM kFnEventWParam = 0x100;
    static constexpr LPARAM kFnOneLParam = 0xA8;

    // Reads the click bounds "Timer1" and "Timer2".
    CHookDialog();
    ~CHookDialog() override;

    bool CreateHookWindow();

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    friend class CLaunchEnvironment;

    LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnDrenAsyncEvent(WPARAM wParam, LPARAM lParam);
    void OnHotKeyReport();
    void OnInput(HRAWINPUT input);
    void OnTimer(UINT_PTR id);
    void OnQueryEndSession();
    void OnEndSession(bool ending);
    void OnDestroy();
    void PublishPresence(bool penRegistered);
    // Closes the gate and starts timer 1 when the gate is open; false when the trigger drops.
    bool AcceptClipTrigger();
    void BarrelAction();

    // Launch operations (LaunchOperations.cpp).
    void ClipLaunch();
    void NoteLaunch();
    void CarryOut(const launch::LaunchPlan& plan);
    void PrepareDesktop();
    void OpenNotice(int kind);
    void StartStoreApp(const launch::LaunchPlan& plan);
    bool StartSnipora();
    void StartUsageStatistics();
    void PublishNoticeState();

    UINT drenAsyncEvent_ = 0;
    nsTVK_Tools::CDrnUtilsWndRegister drnUtils_;
    CPenInput pen_;
    pen::CPenGesture gesture_;
    CTriggerGate gate_;
    // Open notices by kind (index 1 to 3); set while their modal loop runs.
    COrvoClipWarningDlg* notices_[4] = {};
    CHotKeyReader reader_;
    launch::Source launchSource_ = launch::Source::PenButton;
    UINT_PTR taskCleanupTimer_ = 0;
    bool usageStarted_ = false;
};
