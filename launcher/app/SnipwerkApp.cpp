/*
 * Handles one command-line switch per process or, without a switch, stays resident until its
 * message loop ends. InitInstance sets up COM and the common controls, fills in the launch choices
 * and then dispatches. A named mutex limits the resident part to one instance, and an observer
 * calls back into this class when a shutdown is requested.
 */
#include "launcher/app/SnipwerkApp.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "common/RegistryMgr.h"
#include "common/SessionHelpers.h"
#include "common/TaskManager.h"
#include "common/TaskNames.h"
#include "launcher/app/HookDialog.h"
#include "launcher/app/LauncherRegistry.h"
#include "launcher/logic/LaunchDecisions.h"
#include "launcher/logic/LauncherSwitches.h"

namespace {

std::wstring OwnPath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the path was cut, so the buffer is doubled and
        // the call repeated; failure gives an empty string.
        if (length < path.size())
            return std::wstring(path.data(), length);
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

}  // namespace

CSnipwerkApp::CSnipwerkApp() : observer_(L"Snipwerk") {}

CSnipwerkApp::~CSnipwerkApp() = default;

void CSnipwerkApp::OnShutdownAll() {
    // ExitProcess does not return, so on this path the code after the message loop in RunResident
    // is not reached; Windows closes the mutex handle with the process.
    ExitProcess(0);
}

void CSnipwerkApp::OnShutdownUser() {
    ExitProcess(0);
}

// The settings plug-in and the pen button read these; a value neither "ON" nor "OFF" is made
// "ON". When the launcher's key exists without "Startup", nothing is written (SetString only
// writes into an existing key) and the choices read as unset until the plug-in writes them.
void CSnipwerkApp::EnsureLaunchChoices() {
    CRegistryMgr registry;
    if (registry.KeyExists(launcherreg::kRoot)) {
        for (const wchar_t* value : {launcherreg::kPenLaunchOrvoPaper, launcherreg::kPenLaunchOrvoClip}) {
            if (launch::ParseOnOff(registry.GetString(launcherreg::kStartup, value)) == -1)
                registry.SetString(launcherreg::kStartup, value, L"ON");
        }
        return;
    }
    // The key has to come first, because SetString writes only into an existing key.
    registry.CreateKey(launcherreg::kStartup);
    registry.SetString(launcherreg::kStartup, launcherreg::kPenLaunchOrvoPaper, L"ON");
    registry.SetString(launcherreg::kStartup, launcherreg::kPenLaunchOrvoClip, L"ON");
}

void CSnipwerkApp::Install() {
    // Without elevation the logon task is skipped and the registry part below still runs.
    if (IsElevatedAdministrator()) {
        const std::wstring self = OwnPath();
        CTaskManager::RegisterLogonTask(tasknames::kLauncherTask, tasknames::kLauncherLogonDelaySeconds, self.c_str(),
                                        L"");
    }
    CRegistryMgr registry;
    if (!registry.KeyExists(launcherreg::kRoot))
        registry.CreateKey(launcherreg::kSetting);
}

void CSnipwerkApp::UnInstall() {
    CTaskManager::DeleteTaskAndFolder(tasknames::kLauncherTask);
    CTaskManager::DeleteTaskAndFolder(tasknames::kAppvokeTask);
}

bool CSnipwerkApp::InitInstance() {
    com_ = std::make_unique<ComApartment>(COINIT_APARTMENTTHREADED);
    // ICC_LINK_CLASS registers the link control; a dialog template that contains one cannot be
    // created without it.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LINK_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    // Runs before the switch is looked at, so even an unknown switch fills in the choices.
    EnsureLaunchChoices();
    switch (ParseLauncherSwitch(CommandLineArgs())) {
    case LauncherSwitch::None:
        RunResident();
        // Every path returns false; by this point the resident launcher has already run its whole
        // message loop inside RunResident.
        return false;
    case LauncherSwitch::Install:
        Install();
        return false;
    case LauncherSwitch::UnInstall:
        UnInstall();
        return false;
    case LauncherSwitch::HaltAll:
        if (observer_.AllShutdownEvent())
            SetEvent(observer_.AllShutdownEvent());
        return false;
    case LauncherSwitch::Unknown:
        return false;
    }
    return false;
}

void CSnipwerkApp::RunResident() {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    if (!mutex)
        return;
    // Has to be read straight after CreateMutexW, before another call changes the error code. The
    // mutex is never owned; its existence alone marks a running instance.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return;
    }
    // The callback is in place before observing starts and is removed only after it stops, so a
    // shutdown signal always finds a receiver.
    observer_.SetCallback(this);
    observer_.Observe(true);
    {
        // The inner scope destroys the hook object before the mutex is closed, so a new instance
        // cannot get past the check while this one still has its window.
        CHookDialog hook;
        if (hook.CreateHookWindow())
            exitCode_ = RunMessageLoop();
        hook.Destroy();
        observer_.Observe(false);
        observer_.SetCallback(nullptr);
    }
    CloseHandle(mutex);
}
