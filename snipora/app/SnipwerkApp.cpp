#include "snipora/app/SnipwerkApp.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "common/SettingFlag.h"
#include "common/SniporaTask.h"
#include "common/TempClipFiles.h"
#include "common/UsageStats.h"
#include "framework/WindowSearch.h"
#include "snipora/core/LaunchRequests.h"
#include "snipora/core/MetroMonitorRegister.h"
#include "snipora/core/Messages.h"
#include "snipora/core/SiblingPrograms.h"
#include "snipora/logic/SniporaSwitches.h"
#include "snipora/capture/ClipMgr.h"
#include "snipora/capture/SnipwerkDlg.h"
#include "snipora/editor/OutputMgr.h"
#include "snipora/editor/PicEditDialog.h"
#include "snipora/dialogs/SettingDlg.h"

namespace {

constexpr wchar_t kInstanceMutex[] = L"Local\\Snipwerk_{2215D0BF-E812-462C-925E-73C03E651652}";
constexpr wchar_t kToolbarProgram[] = L"Toolbarist.exe";
constexpr DWORD kWriteGraceMs = 2000;

// A running copy shows no receiver for a moment while one window ends and the next is made, and
// for its first second while it starts. Without a window manager (Wine on a bare X screen) that
// moment grows to about 4 s: Wine waits up to 2 s for each managed window it hides, the clip
// window and its tool window. A second start that finds the copy's mutex keeps looking this long.
constexpr DWORD kHandOverSearchMs = 8000;
constexpr DWORD kHandOverSearchStepMs = 25;

bool RunningCopyExists() {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kInstanceMutex);
    if (!mutex)
        return false;
    CloseHandle(mutex);
    return true;
}

// WM_QUIT ends the modal loops (the framework posts it again for the loop outside); the resident
// program itself ends only through the shutdown events, so the main loop drops it here.
void DiscardQuit() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void CloseWindowWithProp(const wchar_t* prop) {
    if (HWND window = winsearch::FindTopLevelWindowWithProp(prop)) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        Sleep(200);
    }
}

}  // namespace

CSnipwerkApp::CSnipwerkApp() : observer_(L"Snipwerk") {}

CSnipwerkApp::~CSnipwerkApp() {
    if (instanceMutex_)
        CloseHandle(instanceMutex_);
}

// The watcher thread ends the process: a file write under way on the main thread gets a
// moment to finish first, so that a save the user started is not lost halfway.
// The app-visibility subscriptions are cancelled first (from the watcher thread: the main
// thread may be anywhere).
void CSnipwerkApp::OnShutdownAll() {
    CMetroMonitorRegister::ReleaseProcessWide();
    COutputMgr::ExitProcessAfterWrites(0, kWriteGraceMs);
}

void CSnipwerkApp::OnShutdownUser() {
    CMetroMonitorRegister::ReleaseProcessWide();
    COutputMgr::ExitProcessAfterWrites(0, kWriteGraceMs);
}

void CSnipwerkApp::EnsurePenLaunchDefaults() {
    CRegistryMgr registry;
    if (registry.KeyExists(regnames::kRoot)) {
        if (registry.GetOnOff(regnames::kPenLaunchNote) == -1)
            registry.SetString(regnames::kStartup, regnames::kPenLaunchNote, regnames::kOn);
        if (registry.GetOnOff(regnames::kPenLaunchSP) == -1)
            registry.SetString(regnames::kStartup, regnames::kPenLaunchSP, regnames::kOn);
        return;
    }
    registry.CreateKey(regnames::kStartup);
    registry.SetString(regnames::kStartup, regnames::kPenLaunchNote, regnames::kOn);
    registry.SetString(regnames::kStartup, regnames::kPenLaunchSP, regnames::kOn);
}

void CSnipwerkApp::Install() {
    StartSiblingProgram(kToolbarProgram, L"/AddClipToolbarItem");
    StartSiblingProgram(kToolbarProgram, L"/CreateShortCut");
    CRegistryMgr registry;
    // Start-up has already created the root key (through "Startup"), so "Setting" may still be
    // missing here; the value can only be written into an existing key.
    if (!registry.KeyExists(regnames::kSetting))
        registry.CreateKey(regnames::kSetting);
    registry.SetString(regnames::kSetting, regnames::kNoteAnytimeId, regnames::kNoteAnytimeIdDefault);
}

void CSnipwerkApp::UnInstall() {
    StartSiblingProgram(kToolbarProgram, L"/RemoveClipToolbarItem");
    StartSiblingProgram(kToolbarProgram, L"/DeleteShortCut");
    CSniporaTask::RemoveTasksAtUninstall();
    DeleteTempClipFiles();
}

bool CSnipwerkApp::HandOverToRunningCopy() {
    for (const wchar_t* prop : {kPropVersionWindow, kPropCopyWarningWindow, kPropSettingWindow, kPropViderWarningWindow})
        CloseWindowWithProp(prop);
    const DWORD start = GetTickCount();
    for (;;) {
        for (const wchar_t* prop : {kPropClipWindow, kPropEditWindow}) {
            HWND window = winsearch::FindTopLevelWindowWithProp(prop);
            // A post fails only when the window was destroyed after the search found it.
            if (window && PostMessageW(window, WM_CLIP_LAUNCH, kClipLaunchWParam, kClipLaunchLParam))
                return true;
        }
        if (!RunningCopyExists() || GetTickCount() - start >= kHandOverSearchMs)
            return false;
        Sleep(kHandOverSearchStepMs);
    }
}

bool CSnipwerkApp::RunSwitch() {
    switch (ParseSniporaSwitch(CommandLineArgs())) {
    case SniporaSwitch::None:
        return true;
    case SniporaSwitch::Install:
        Install();
        return false;
    case SniporaSwitch::UnInstall:
        UnInstall();
        return false;
    case SniporaSwitch::Setting:
        // Without a parent; a second one never opens while the flag is set.
        CSettingDlg::ShowIfClosed(nullptr);
        return false;
    case SniporaSwitch::Halt:
        if (observer_.UserShutdownEvent())
            SetEvent(observer_.UserShutdownEvent());
        return false;
    case SniporaSwitch::HaltAll:
        if (observer_.AllShutdownEvent())
            SetEvent(observer_.AllShutdownEvent());
        return false;
    case SniporaSwitch::TaskBarButton:
        usage::RecordEvent(L"TaskBarButton");
        return !HandOverToRunningCopy();
    case SniporaSwitch::LaunchSP:
        return !HandOverToRunningCopy();
    case SniporaSwitch::TaskStartup:
        usage::RecordEvent(L"TaskStartup");
        return true;
    case SniporaSwitch::Unknown:
        return false;
    }
    return false;
}

bool CSnipwerkApp::InitInstance() {
    // COM single-threaded on the window thread, before any window: the file dialog needs it (Wine
    // forgives its absence, Windows does not).
    com_ = std::make_unique<ComApartment>(COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX icc{sizeof(icc), 0xFF};
    InitCommonControlsEx(&icc);
    gdiplus_ = std::make_unique<GdiplusSession>();
    RegisterApplicationRestart(nullptr, 0);

    usage::Start();
    EnsurePenLaunchDefaults();

    if (!RunSwitch()) {
        usage::Stop();
        return false;
    }

    instanceMutex_ = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    if (!instanceMutex_ || GetLastError() == ERROR_ALREADY_EXISTS) {
        usage::Stop();
        return false;
    }

    observer_.SetCallback(this);
    observer_.Observe(true);
    RunMainLoop();
    return false;  // not reached: the observer ends the process
}

void CSnipwerkApp::RunMainLoop() {
    clipMgr_ = std::make_unique<CClipMgr>();
    CSnipwerkDlg clipWindow;
    clipWindow.SetClipMgr(clipMgr_.get());
    // Clear the captured flag, reset window and clip manager, then start the next clip at once or
    // wait hidden for a request.
    const auto startOver = [&](bool autoStart) {
        clipWindow.SetCaptured(false);
        clipWindow.Reset();
        clipMgr_->Reset();
        clipWindow.SetAutoStart(autoStart);
    };
    for (;;) {
        // A request that reached the previous window on its way out is served by this one.
        if (launchrequest::TakePending())
            startOver(true);
        const INT_PTR clipResult = clipWindow.DoModal(nullptr);
        if (clipWindow.EndedByQuit()) {
            // Like a cancelled clip: the copy stays resident and waits for the next request.
            DiscardQuit();
            startOver(false);
            continue;
        }
        if (clipResult == kResultRestartCapture) {
            startOver(true);
            continue;
        }
        if (clipResult == IDCANCEL) {
            startOver(false);
            continue;
        }
        if (clipResult == -1) {
            // The window could not be created: forget the clip and wait instead of spinning.
            startOver(false);
            Sleep(1000);
            continue;
        }
        if (clipResult == kResultClipReady) {
            // A request that came as the clip finished would end the editor at once.
            if (launchrequest::TakePending()) {
                startOver(true);
                continue;
            }
            INT_PTR editResult = 0;
            bool editorQuit = false;
            {
                CPicEditDialog editor;
                editor.SetClipManager(clipMgr_.get());
                editResult = editor.DoModal(nullptr);
                editorQuit = editor.EndedByQuit();
            }
            if (editorQuit)
                DiscardQuit();
            else if (editResult == CPicEditDialog::kResultBack)
                continue;  // the same frozen screen again: nothing is reset
            else if (editResult == CPicEditDialog::kResultNewClip) {
                startOver(true);
                continue;
            }
        }
        // The editor was closed (or the session ends): wait hidden for the next request.
        startOver(false);
    }
}

int CSnipwerkApp::ExitInstance() {
    gdiplus_.reset();
    return 0;
}
