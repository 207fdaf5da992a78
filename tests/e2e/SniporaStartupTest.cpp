// Snipora started the way the installer, the launcher and the user start it.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <set>
#include <string>
#include <vector>

#include "Desktop.h"
#include "TestSupport.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "framework/WindowSearch.h"

using testsupport::Child;

namespace {

constexpr UINT kClipLaunch = WM_USER + 13;

using e2e::ClipWindow;
using e2e::Snipora;
using testsupport::KnownFolder;
using testsupport::TempFolder;

// Whether a process of the program `exeName` runs (the system's process list).
bool ProgramRuns(const wchar_t* exeName) {
    return !testsupport::ProcessIdsOf(exeName).empty();
}

// A top-level window of the test process that carries a role property and records what it
// is sent, standing in for a running copy's window.
class RoleWindow {
public:
    struct Received {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };

    explicit RoleWindow(const wchar_t* prop) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SnipTestRoleWindow";
        RegisterClassW(&wc);
        hwnd_ = CreateWindowW(L"SnipTestRoleWindow", prop, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance,
                              nullptr);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        winsearch::SetRoleProp(hwnd_, prop);
    }
    ~RoleWindow() {
        if (IsWindow(hwnd_))
            DestroyWindow(hwnd_);
    }
    std::vector<Received> received;
    static inline std::vector<HWND> order;  // which windows heard something, in order

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<RoleWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && (msg == WM_CLOSE || msg == kClipLaunch)) {
            self->received.push_back({msg, wParam, lParam});
            order.push_back(hwnd);
            return 0;  // stays open so a later search could still find it
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    HWND hwnd_ = nullptr;

public:
    HWND hwnd() const { return hwnd_; }
};

class SniporaStartup : public testing::Test {
protected:
    void SetUp() override {
        // No resident copy may survive from an earlier test.
        testsupport::RunAndWait(Snipora(), L"/HaltAll");
        ASSERT_TRUE(testsupport::WaitFor([] { return !winsearch::FindTopLevelWindowWithProp(L"Snipora_ClipWindow"); },
                                         10000));
        testsupport::DeleteRegistryTree(regnames::kRoot);
        DeleteFileW((TempFolder() + L"Toolbarist.log").c_str());
        RoleWindow::order.clear();
    }
    void TearDown() override { testsupport::RunAndWait(Snipora(), L"/HaltAll"); }

    static bool WaitForClipWindow(DWORD ms = 15000) {
        return testsupport::WaitFor([] { return winsearch::FindTopLevelWindowWithProp(L"Snipora_ClipWindow") != nullptr; },
                                    ms);
    }
    static std::string ToolbaristLog() { return testsupport::ReadFileBytes(TempFolder() + L"Toolbarist.log"); }
    static bool WaitForVisibleClip(DWORD ms = 15000) {
        return testsupport::WaitFor([] { return ClipWindow() && IsWindowVisible(ClipWindow()); }, ms);
    }
};

TEST_F(SniporaStartup, PlainStartStaysResidentAndWritesPenLaunchDefaults) {
    Child resident;
    ASSERT_TRUE(testsupport::Start(resident, Snipora(), L""));
    ASSERT_TRUE(WaitForClipWindow());
    EXPECT_EQ(resident.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
    // The first start begins a clip at once: the clip window covers the screen.
    HWND clip = winsearch::FindTopLevelWindowWithProp(L"Snipora_ClipWindow");
    EXPECT_TRUE(testsupport::WaitFor([&] { return IsWindowVisible(clip) != FALSE; }, 5000));

    CRegistryMgr registry;
    EXPECT_EQ(registry.GetString(regnames::kStartup, regnames::kPenLaunchNote), L"ON");
    EXPECT_EQ(registry.GetString(regnames::kStartup, regnames::kPenLaunchSP), L"ON");

    // A second plain start finds the session's mutex taken and ends at once.
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L""), 0u);
    EXPECT_EQ(resident.Wait(0), static_cast<DWORD>(STILL_ACTIVE));

    // A start request is handed to the running copy. Cancelled, the clip window waits hidden;
    // the request shows it again (the second start ends at once, so only the running copy can).
    PostMessageW(clip, WM_CLOSE, 0, 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !IsWindow(clip); }, 10000)) << "the clip did not end";
    HWND waiting = nullptr;
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            waiting = winsearch::FindTopLevelWindowWithProp(L"Snipora_ClipWindow");
            return waiting && !IsWindowVisible(waiting);
        },
        10000))
        << "the cancelled clip window does not wait hidden";
    testsupport::Pause(500);
    EXPECT_FALSE(IsWindowVisible(waiting)) << "the clip window shows without a request";
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    EXPECT_EQ(resident.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_TRUE(testsupport::WaitFor([&] { return IsWindowVisible(waiting) != FALSE; }, 10000))
        << "the running copy did not take the start request";
    EXPECT_EQ(winsearch::FindTopLevelWindowWithProp(L"Snipora_ClipWindow"), waiting);
}

TEST_F(SniporaStartup, PenLaunchDefaultsRepairOnlyUnreadableValues) {
    CRegistryMgr registry;
    ASSERT_TRUE(registry.CreateKey(regnames::kStartup));
    ASSERT_TRUE(registry.SetString(regnames::kStartup, regnames::kPenLaunchNote, L"off"));
    ASSERT_TRUE(registry.SetString(regnames::kStartup, regnames::kPenLaunchSP, L"garbage"));
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/NoSuchSwitch"), 0u);
    EXPECT_EQ(registry.GetString(regnames::kStartup, regnames::kPenLaunchNote), L"off");
    EXPECT_EQ(registry.GetString(regnames::kStartup, regnames::kPenLaunchSP), L"ON");
}

TEST_F(SniporaStartup, HaltEndsTheResidentCopyAndOtherObserversOfTheSession) {
    Child resident;
    ASSERT_TRUE(testsupport::Start(resident, Snipora(), L""));
    ASSERT_TRUE(WaitForClipWindow());
    // Any other observer of the same instance name, such as the launcher, ends too.
    Child observer;
    ASSERT_TRUE(testsupport::StartObserveChild(observer, L"observe", L"SnipE2eObserverReady",
                                               TempFolder() + L"e2e-observer.txt"));

    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/hALT"), 0u);
    EXPECT_EQ(resident.Wait(10000), 0u);
    EXPECT_EQ(observer.Wait(10000), 0u);
}

TEST_F(SniporaStartup, LaunchRequestClosesNoticesThenReachesTheClipWindow) {
    RoleWindow version(L"Snipora_VersionWindow");
    RoleWindow setting(L"Snipora_SettingWindow");
    RoleWindow edit(L"Snipora_EditWindow");
    RoleWindow clip(L"Snipora_ClipWindow");
    Child second;
    ASSERT_TRUE(testsupport::Start(second, Snipora(), L"C:/some/path /LaunchSP"));
    ASSERT_TRUE(testsupport::WaitFor([&] { return second.Wait(0) != STILL_ACTIVE; }, 20000));
    EXPECT_EQ(second.Wait(0), 0u);
    testsupport::WaitFor([&] { return !clip.received.empty(); }, 2000);

    ASSERT_EQ(version.received.size(), 1u);
    EXPECT_EQ(version.received[0].msg, static_cast<UINT>(WM_CLOSE));
    ASSERT_EQ(setting.received.size(), 1u);
    EXPECT_EQ(setting.received[0].msg, static_cast<UINT>(WM_CLOSE));
    ASSERT_EQ(clip.received.size(), 1u);
    EXPECT_EQ(clip.received[0].msg, kClipLaunch);
    EXPECT_EQ(clip.received[0].wParam, 0x100u);
    EXPECT_EQ(clip.received[0].lParam, 0xA8);
    EXPECT_TRUE(edit.received.empty()) << "the clip window is preferred";
    ASSERT_EQ(RoleWindow::order.size(), 3u);
    EXPECT_EQ(RoleWindow::order[0], version.hwnd());
    EXPECT_EQ(RoleWindow::order[1], setting.hwnd());
    EXPECT_EQ(RoleWindow::order[2], clip.hwnd());
    EXPECT_FALSE(winsearch::FindTopLevelWindowWithProp(L"Snipora_ClipWindow") != clip.hwnd())
        << "the second start did not stay resident";
}

TEST_F(SniporaStartup, LaunchRequestGoesToTheEditorWhenNoClipWindowExists) {
    RoleWindow edit(L"Snipora_EditWindow");
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/TaskBarButton"), 0u);
    testsupport::WaitFor([&] { return !edit.received.empty(); }, 2000);
    ASSERT_EQ(edit.received.size(), 1u);
    EXPECT_EQ(edit.received[0].msg, kClipLaunch);
}

TEST_F(SniporaStartup, LaunchRequestWithoutRunningCopyBecomesResident) {
    Child first;
    ASSERT_TRUE(testsupport::Start(first, Snipora(), L"/LaunchSP"));
    EXPECT_TRUE(WaitForClipWindow());
    EXPECT_EQ(first.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
}

TEST_F(SniporaStartup, InstallRunsTheToolbarToolAndStoresTheNoteAppId) {
    const std::wstring shortcut = KnownFolder(FOLDERID_Programs, KF_FLAG_CREATE) + L"\\Snipora.lnk";
    DeleteFileW(shortcut.c_str());
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/Install"), 0u);

    CRegistryMgr registry;
    EXPECT_EQ(registry.GetString(regnames::kSetting, regnames::kNoteAnytimeId),
              L"MetaMoJi.NoteAnytimeforOrvo_ds5gg0e5eywhc!App");
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            const std::string log = ToolbaristLog();
            return log.find("/AddClipToolbarItem ok") != std::string::npos &&
                   log.find("/CreateShortCut ok") != std::string::npos;
        },
        15000))
        << ToolbaristLog();
    EXPECT_TRUE(testsupport::FileExists(shortcut));

    // A minus matches no switch: the program ends without installing anything. Snipora starts
    // the toolbar tool without waiting for it, but a copy it started already runs when Snipora
    // ends, so once no copy runs the log is complete.
    ASSERT_TRUE(testsupport::WaitFor([] { return !ProgramRuns(L"Toolbarist.exe"); }, 10000));
    const std::string logAfterInstall = ToolbaristLog();
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, regnames::kSetting, regnames::kNoteAnytimeId), ERROR_SUCCESS);
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"-Install"), 0u);
    EXPECT_TRUE(testsupport::WaitFor([] { return !ProgramRuns(L"Toolbarist.exe"); }, 10000));
    EXPECT_EQ(ToolbaristLog(), logAfterInstall) << "\"-Install\" ran the toolbar tool";
    EXPECT_EQ(registry.GetString(regnames::kSetting, regnames::kNoteAnytimeId), L"") << "\"-Install\" installed";

    // Uninstall removes the shortcut and the temporary clip files of the local Temp folder.
    const std::wstring localTemp = KnownFolder(FOLDERID_LocalAppData, KF_FLAG_CREATE) + L"\\Temp\\";
    CreateDirectoryW(localTemp.c_str(), nullptr);
    for (const wchar_t* name : {L"Cut.png", L"Cut.gif", L"Keep.png"}) {
        HANDLE f = CreateFileW((localTemp + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        CloseHandle(f);
    }
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/uninstall"), 0u);
    EXPECT_FALSE(testsupport::FileExists(localTemp + L"Cut.png"));
    EXPECT_FALSE(testsupport::FileExists(localTemp + L"Cut.gif"));
    EXPECT_TRUE(testsupport::FileExists(localTemp + L"Keep.png"));
    DeleteFileW((localTemp + L"Keep.png").c_str());
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            const std::string log = ToolbaristLog();
            return log.find("/RemoveClipToolbarItem ok") != std::string::npos &&
                   log.find("/DeleteShortCut ok") != std::string::npos;
        },
        15000))
        << ToolbaristLog();
    EXPECT_FALSE(testsupport::FileExists(shortcut));
}

TEST_F(SniporaStartup, QuitSentToTheClipWindowOrItsThreadOnlyCancelsThatClip) {
    for (const bool toThread : {false, true}) {
        Child resident;
        ASSERT_TRUE(testsupport::Start(resident, Snipora(), L""));
        ASSERT_TRUE(WaitForVisibleClip());
        HWND clip = ClipWindow();
        const DWORD thread = GetWindowThreadProcessId(clip, nullptr);
        if (toThread)
            PostThreadMessageW(thread, WM_QUIT, 0, 0);
        else
            PostMessageW(clip, WM_QUIT, 0, 0);
        // One new clip window, hidden, waiting for a request: not the frozen screen again and
        // again.
        std::set<HWND> windows;
        bool shown = false;
        testsupport::WaitFor(
            [&] {
                HWND now = ClipWindow();
                if (now && now != clip) {
                    windows.insert(now);
                    shown = shown || IsWindowVisible(now);
                }
                return false;
            },
            3500);
        EXPECT_EQ(resident.Wait(0), static_cast<DWORD>(STILL_ACTIVE)) << (toThread ? "thread" : "window");
        EXPECT_EQ(windows.size(), 1u) << (toThread ? "thread" : "window");
        EXPECT_FALSE(shown) << (toThread ? "thread" : "window");
        // Still the resident copy: a request starts a clip.
        EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
        EXPECT_TRUE(WaitForVisibleClip(10000));
        EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/HaltAll"), 0u);
        EXPECT_EQ(resident.Wait(10000), 0u);
    }
}

TEST_F(SniporaStartup, ResidentStartAfterAHaltStaysWhileAnotherProcessStillHoldsTheEvents) {
    Child first;
    ASSERT_TRUE(testsupport::Start(first, Snipora(), L""));
    ASSERT_TRUE(WaitForClipWindow());
    // Another process holds both shutdown events without observing them (as any Snipora process
    // does from its start, a hand-over for one), so the signal outlives the halt.
    Child holder;
    ASSERT_TRUE(testsupport::StartObserveChild(holder, L"construct", L"SnipE2eHolderReady",
                                               TempFolder() + L"e2e-holder.txt"));

    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/Halt"), 0u);
    EXPECT_EQ(first.Wait(10000), 0u);
    ASSERT_TRUE(testsupport::WaitFor([] { return !ClipWindow(); }, 5000));

    Child second;
    ASSERT_TRUE(testsupport::Start(second, Snipora(), L""));
    EXPECT_TRUE(WaitForClipWindow()) << "the new resident copy ended at once";
    EXPECT_EQ(second.Wait(1000), static_cast<DWORD>(STILL_ACTIVE));
    // Halting still works, for this session and for all.
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/Halt"), 0u);
    EXPECT_EQ(second.Wait(10000), 0u);
    Child third;
    ASSERT_TRUE(testsupport::Start(third, Snipora(), L""));
    EXPECT_TRUE(WaitForClipWindow());
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/HaltAll"), 0u);
    EXPECT_EQ(third.Wait(10000), 0u);
    holder.Kill();
}

struct DialogSearch {
    DWORD process;
    HWND dialog;
};

BOOL CALLBACK FindDialogOfProcess(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<DialogSearch*>(lParam);
    DWORD process = 0;
    wchar_t className[16] = {};
    GetWindowThreadProcessId(hwnd, &process);
    if (process == search->process && GetClassNameW(hwnd, className, 16) && wcscmp(className, L"#32770") == 0) {
        search->dialog = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Under Wine a thread whose window is activated gets a single-threaded apartment on its own (the
// input method initialises COM), which hides a program that never initialises it; Windows does
// no such thing. So the apartment is looked for while the clip window still exists hidden, before
// the first clip shows it: it must be there already.
TEST_F(SniporaStartup, WindowThreadIsASingleThreadedComApartmentBeforeAnyWindowShows) {
    Child resident;
    ASSERT_TRUE(testsupport::Start(resident, Snipora(), L""));
    DialogSearch search{GetProcessId(resident.pi.hProcess), nullptr};
    const DWORD start = GetTickCount();
    while (!search.dialog && GetTickCount() - start < 15000) {
        EnumWindows(FindDialogOfProcess, reinterpret_cast<LPARAM>(&search));
        Sleep(search.dialog ? 0 : 2);
    }
    ASSERT_NE(search.dialog, nullptr);
    const DWORD uiThread = GetWindowThreadProcessId(search.dialog, nullptr);
    // COM gives every single-threaded apartment a message-only window of this class on its
    // thread.
    bool apartmentWindow = false;
    for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, L"OleMainThreadWndClass", nullptr); w && !apartmentWindow;
         w = FindWindowExW(HWND_MESSAGE, w, L"OleMainThreadWndClass", nullptr))
        apartmentWindow = GetWindowThreadProcessId(w, nullptr) == uiThread;
    ASSERT_FALSE(IsWindowVisible(search.dialog)) << "the clip window showed before the apartment was looked for";
    EXPECT_TRUE(apartmentWindow);
}

}  // namespace
