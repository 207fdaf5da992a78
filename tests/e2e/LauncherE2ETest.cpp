// Orvo Clip as it runs in a session: installed under the program-files folder beside its
// siblings, started resident, driven through what exists here (Fn+1 through the DrnUtils
// stand-in, the hot-key device's message, session-end messages, the shutdown switches).
#include <gtest/gtest.h>
#include <shlobj.h>
#include <taskschd.h>

#include <string>
#include <vector>

#include "FakeServers.h"
#include "TestSupport.h"
#include "Unelevated.h"
#include "common/PackageManagerAbi.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "common/TempClipFiles.h"
#include "framework/WindowSearch.h"

using testsupport::Child;

namespace {

constexpr wchar_t kHookTitle[] = L"ORVO_HookMessageWindow";
constexpr wchar_t kNoticeProp[] = L"OrvoClip_WarningWindow";
constexpr wchar_t kLauncherRoot[] = L"Software\\Dren Corporation\\Panelia\\Orvo Clip";
constexpr wchar_t kLauncherStartup[] = L"Software\\Dren Corporation\\Panelia\\Orvo Clip\\Startup";
constexpr wchar_t kLauncherSetting[] = L"Software\\Dren Corporation\\Panelia\\Orvo Clip\\Setting";
constexpr wchar_t kSharedDlls[] = L"Software\\Dren Corporation\\Shared Info\\Shared Dlls";
constexpr wchar_t kFnPress[] = L"Local\\DrnUtils_FnOnePress";
constexpr UINT kHotKeyReport = 0x9F40;

std::wstring ProgramFiles() {
    return testsupport::KnownFolder(FOLDERID_ProgramFiles);
}

std::wstring InstallFolder() {
    return ProgramFiles() + L"\\Dren\\Orvo Clip\\";
}
std::wstring SniporaFolder() {
    return ProgramFiles() + L"\\Dren\\Snipora\\";
}
std::wstring Launcher() {
    return InstallFolder() + L"OrvoClip.exe";
}
std::wstring LaunchLog() {
    return testsupport::TempFolder() + L"launcher-e2e-launches.txt";
}

// Copies, retrying while a program that used the old file is still on its way out.
bool Copy(const std::wstring& from, const std::wstring& to) {
    return testsupport::WaitFor([&] { return CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE; }, 10000);
}

// Ends every process of the program `exeName` (the stand-ins a test left running).
void KillProgram(const wchar_t* exeName) {
    for (const DWORD id : testsupport::ProcessIdsOf(exeName)) {
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }
}

HWND HookWindow() {
    return FindWindowW(nullptr, kHookTitle);
}

HWND Notice() {
    return winsearch::FindTopLevelWindowWithProp(kNoticeProp);
}

int CountNotices() {
    struct Count {
        static BOOL CALLBACK Visit(HWND hwnd, LPARAM param) {
            if (GetPropW(hwnd, kNoticeProp))
                ++*reinterpret_cast<int*>(param);
            return TRUE;
        }
    };
    int count = 0;
    EnumWindows(Count::Visit, reinterpret_cast<LPARAM>(&count));
    return count;
}

using testsupport::WindowText;

void PressFnOne() {
    HANDLE press = CreateEventW(nullptr, FALSE, FALSE, kFnPress);
    SetEvent(press);
    CloseHandle(press);
}

// The launches recorded so far, one line each: program file name, arguments, working folder.
std::vector<std::wstring> Launches() {
    const std::string bytes = testsupport::ReadFileBytes(LaunchLog());
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                            static_cast<int>(text.size()))));
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(L'\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::wstring> LaunchesOf(const std::wstring& program) {
    std::vector<std::wstring> found;
    for (const std::wstring& line : Launches()) {
        if (line.compare(0, program.size() + 1, program + L"\t") == 0)
            found.push_back(line.substr(program.size() + 1));
    }
    return found;
}

bool HasCall(const std::vector<std::wstring>& calls, const std::wstring& call) {
    for (const std::wstring& c : calls) {
        if (c == call)
            return true;
    }
    return false;
}

class LauncherE2E : public testing::Test {
protected:
    static void HaltEverything() {
        testsupport::RunAndWait(testsupport::BinFolder() + L"OrvoClip.exe", L"/HaltAll");
        testsupport::WaitFor([] { return !HookWindow() && !winsearch::FindTopLevelWindowWithProp(L"Snipora_ClipWindow"); },
                             10000);
    }

    void SetUp() override {
        HaltEverything();
        ASSERT_EQ(HookWindow(), nullptr) << "a launcher from an earlier test is still running";
        testsupport::DeleteRegistryTree(kLauncherRoot);
        testsupport::DeleteRegistryTree(regnames::kRoot);
        SHCreateDirectoryExW(nullptr, InstallFolder().c_str(), nullptr);
        SHCreateDirectoryExW(nullptr, SniporaFolder().c_str(), nullptr);
        const std::wstring bin = testsupport::BinFolder();
        const std::wstring recorder = testsupport::TestFolder() + L"launch_recorder.exe";
        for (const wchar_t* file : {L"OrvoClip.exe", L"ShellAppvoke.exe", L"DrnUtils.dll"})
            ASSERT_TRUE(Copy(bin + file, InstallFolder() + file)) << file;
        ASSERT_TRUE(Copy(recorder, InstallFolder() + L"QESVirtualInput.exe"));
        ASSERT_TRUE(Copy(recorder, InstallFolder() + L"Appvoke.exe"));
        ASSERT_TRUE(Copy(recorder, SniporaFolder() + L"Snipora.exe"));

        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSharedDlls, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::wstring dll = InstallFolder() + L"DrnUtils.dll";
        RegSetValueExW(key, L"DrnUtils.dll", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                       static_cast<DWORD>((dll.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);

        DeleteFileW(LaunchLog().c_str());
        SetEnvironmentVariableW(L"SNIP_LAUNCH_LOG", LaunchLog().c_str());
    }

    void TearDown() override {
        HaltEverything();
        SetEnvironmentVariableW(L"SNIP_LAUNCH_LOG", nullptr);
        SetEnvironmentVariableW(L"SNIP_STAY_QESVirtualInput", nullptr);
        KillProgram(L"QESVirtualInput.exe");
        KillProgram(L"xDrenTVPlayer.exe");
        DeleteFileW((SniporaFolder() + L"Snipora.exe").c_str());
    }

    // Starts the resident launcher and waits until its hook window has been created in full:
    // the presence flags are the last thing window creation writes, after the window has
    // registered with DrnUtils (a press before that reaches nobody).
    void StartResident() {
        ASSERT_TRUE(testsupport::Start(resident_, Launcher(), L""));
        ASSERT_TRUE(testsupport::WaitFor(
            [] {
                return HookWindow() != nullptr &&
                       !CRegistryMgr().GetString(kLauncherStartup, L"IsOrvoPaperExist").empty();
            },
            20000))
            << "no hook window";
    }

    // Waits until `program` has been started `count` times in all.
    static bool WaitForLaunches(const std::wstring& program, size_t count, DWORD ms = 10000) {
        return testsupport::WaitFor([&] { return LaunchesOf(program).size() >= count; }, ms);
    }

    // An Fn+1 press reaches the launcher through DrnUtils's thread and a posted message: after
    // a gate time the launcher has handled it and whatever it started has written its line.
    static void SettleAfterPress() { testsupport::Pause(1200); }

    fakes::FakeSession fakes_;
    fakes::RuntimeClassRegistration packages_{winrtabi::kPackageManagerClass, fakes::PackageManagerDll()};
    fakes::ClassRegistration tasks_{CLSID_TaskScheduler, fakes::TaskServiceDll()};
    Child resident_;
};

TEST_F(LauncherE2E, SwitchesActAndEndWhileAPlainStartStaysResidentOncePerSession) {
    // Unknown switches, one with a trailing blank and one written with "-" all end at once and
    // do nothing, not even "/Install"'s work.
    for (const wchar_t* args : {L"/Nope", L"/Install ", L"-Install", L"/"}) {
        EXPECT_EQ(testsupport::RunAndWait(Launcher(), args, 15000), 0u) << args;
        EXPECT_EQ(HookWindow(), nullptr) << args;
    }
    EXPECT_TRUE(fakes_.Calls(L"Folder.RegisterTaskDefinition").empty());
    CRegistryMgr registry;
    EXPECT_FALSE(registry.KeyExists(kLauncherSetting)) << "\"/Install \" is not \"/Install\"";
    // Every start, whatever its switch, ensures the launch choices.
    EXPECT_EQ(registry.GetString(kLauncherStartup, L"Pen Launch Orvo Clip"), L"ON");
    EXPECT_EQ(registry.GetString(kLauncherStartup, L"Pen Launch Orvo Paper"), L"ON");

    StartResident();
    HWND hook = HookWindow();
    DWORD pid = 0;
    GetWindowThreadProcessId(hook, &pid);
    EXPECT_EQ(pid, resident_.pi.dwProcessId);
    EXPECT_FALSE(IsWindowVisible(hook));
    // Presence flags and the click bounds, written at window creation.
    EXPECT_TRUE(testsupport::WaitFor([&] { return registry.GetString(kLauncherStartup, L"IsOrvoPaperExist") == L"N"; },
                                     5000));
    EXPECT_EQ(registry.GetString(kLauncherStartup, L"IsPenExist"), L"N") << "no digitizer here";
    EXPECT_EQ(registry.GetString(kLauncherStartup, L"IsOrvoClipExist"), L"N");
    EXPECT_EQ(registry.GetString(regnames::kStartup, regnames::kPenLaunchSP), L"ON");
    EXPECT_EQ(registry.GetString(regnames::kStartup, regnames::kIsPenExist), L"N");
    DWORD timer1 = 0, timer2 = 0;
    EXPECT_TRUE(registry.GetDWORD(kLauncherSetting, L"Timer1", timer1));
    EXPECT_TRUE(registry.GetDWORD(kLauncherSetting, L"Timer2", timer2));
    EXPECT_EQ(timer1, 100u);
    EXPECT_EQ(timer2, 300u);

    // A second plain start finds the session's launcher and ends; WM_CLOSE does not end it.
    EXPECT_EQ(testsupport::RunAndWait(Launcher(), L"", 15000), 0u);
    PostMessageW(hook, WM_CLOSE, 0, 0);
    // Raw input that cannot be read (a stale handle) is passed over.
    PostMessageW(hook, WM_INPUT, RIM_INPUT, 0x1234);
    testsupport::Pause(500);
    EXPECT_EQ(resident_.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(HookWindow(), hook);

    // Only the last switch counts: this halts and registers nothing.
    fakes_.ClearCalls();
    EXPECT_EQ(testsupport::RunAndWait(Launcher(), L"/Install /HaltAll", 15000), 0u);
    EXPECT_EQ(resident_.Wait(10000), 0u);
    EXPECT_TRUE(fakes_.Calls(L"Folder.RegisterTaskDefinition").empty());
}

TEST_F(LauncherE2E, InstallRegistersTheLogonTaskAndUnInstallDeletesBothTasks) {
    // Unelevated, "/Install" registers nothing but still creates the launcher's keys.
    EXPECT_EQ(testsupport::RunUnelevatedAndWait(Launcher(), L"/install"), 0u);
    EXPECT_TRUE(fakes_.Calls(L"Folder.RegisterTaskDefinition").empty());
    EXPECT_TRUE(CRegistryMgr().KeyExists(kLauncherStartup));

    testsupport::DeleteRegistryTree(kLauncherRoot);
    fakes_.ClearCalls();
    EXPECT_EQ(testsupport::RunAndWait(Launcher(), L"/INSTALL"), 0u);
    const std::vector<std::wstring> calls = fakes_.Calls();
    EXPECT_TRUE(HasCall(calls, L"LogonTrigger.put_Delay|PT30S"));
    EXPECT_TRUE(HasCall(calls, L"LogonTrigger.put_Id|Orvo Clip"));
    EXPECT_TRUE(HasCall(calls, L"ExecAction.put_Path|" + Launcher()));
    EXPECT_TRUE(HasCall(calls, L"ExecAction.put_Arguments|"));
    EXPECT_NE(fakes_.TaskStore().find(L"task\t\\Dren Corporation\\Panelia\\Orvo Capture\\Orvo Clip\t" + Launcher() +
                                      L"\t\t"),
              std::wstring::npos)
        << std::string(fakes_.TaskStore().begin(), fakes_.TaskStore().end());

    fakes_.SetTaskStore(fakes_.TaskStore() + L"task\t\\Dren Corporation\\Panelia\\Orvo Capture\\Appvoke\tC:\\x.exe\t\t\n");
    fakes_.ClearCalls();
    EXPECT_EQ(testsupport::RunAndWait(Launcher(), L"/UnInstall"), 0u);
    EXPECT_EQ(fakes_.Calls(L"Folder.DeleteTask"),
              (std::vector<std::wstring>{L"Folder.DeleteTask|\\Dren Corporation\\Panelia\\Orvo Capture|Orvo Clip|0",
                                         L"Folder.DeleteTask|\\Dren Corporation\\Panelia\\Orvo Capture|Appvoke|0"}));
    EXPECT_EQ(fakes_.TaskStore().find(L"task\t"), std::wstring::npos);
}

TEST_F(LauncherE2E, FnOneStartsSniporaOncePerSecondByTheFnSetting) {
    StartResident();
    // Twice within a second: one launch. After the second: another.
    PressFnOne();
    testsupport::Pause(150);
    PressFnOne();
    ASSERT_TRUE(WaitForLaunches(L"Snipora.exe", 1));
    SettleAfterPress();
    std::vector<std::wstring> snipora = LaunchesOf(L"Snipora.exe");
    ASSERT_EQ(snipora.size(), 1u);
    EXPECT_EQ(snipora[0].substr(0, snipora[0].find(L'\t')), L"/LaunchSP");
    PressFnOne();
    ASSERT_TRUE(WaitForLaunches(L"Snipora.exe", 2));
    SettleAfterPress();

    // "Fn" holding "OFF" in any case: nothing starts. "ON", empty or missing: Snipora starts.
    struct FnCase {
        const wchar_t* value;  // null: the value is missing
        bool starts;
    };
    CRegistryMgr registry;
    size_t expected = 2;
    for (const FnCase c : {FnCase{L"OFF", false}, FnCase{L"oFf", false}, FnCase{L"ON", true}, FnCase{L"", true},
                           FnCase{nullptr, true}}) {
        testsupport::DeleteRegistryTree(regnames::kStartup);
        registry.CreateKey(regnames::kStartup);
        if (c.value)
            registry.SetString(regnames::kStartup, regnames::kFn, c.value);
        PressFnOne();
        SettleAfterPress();
        expected += c.starts ? 1 : 0;
        EXPECT_EQ(LaunchesOf(L"Snipora.exe").size(), expected) << (c.value ? "" : "missing") << (c.value ? c.value : L"");
    }
    EXPECT_TRUE(LaunchesOf(L"QESVirtualInput.exe").empty()) << "the desktop comes forward only for notices";

    // The hot-key device's report keeps the source of the last accepted trigger: Fn+1 here, so
    // "Fn" = "OFF" holds it back too.
    registry.SetString(regnames::kStartup, regnames::kFn, L"OFF");
    PostMessageW(HookWindow(), kHotKeyReport, 0, 0);
    SettleAfterPress();
    EXPECT_EQ(LaunchesOf(L"Snipora.exe").size(), expected);
    registry.SetString(regnames::kStartup, regnames::kFn, L"ON");
    PostMessageW(HookWindow(), kHotKeyReport, 0, 0);
    PostMessageW(HookWindow(), kHotKeyReport, 0, 0);
    SettleAfterPress();
    EXPECT_EQ(LaunchesOf(L"Snipora.exe").size(), expected + 1) << "the gate holds for the device too";
}

TEST_F(LauncherE2E, HotKeyReportBeforeAnyFnOneCountsAsPenAndIgnoresFn) {
    CRegistryMgr registry;
    registry.CreateKey(regnames::kStartup);
    registry.SetString(regnames::kStartup, regnames::kFn, L"OFF");
    StartResident();
    PostMessageW(HookWindow(), kHotKeyReport, 0, 0);
    EXPECT_TRUE(WaitForLaunches(L"Snipora.exe", 1));
}

TEST_F(LauncherE2E, VideoProgramGivesTheVideoNoticeBroughtForwardAndClosedAtSessionEnd) {
    // A program whose name merely contains a listed name counts.
    const std::wstring video = testsupport::TempFolder() + L"xDrenTVPlayer.exe";
    ASSERT_TRUE(Copy(testsupport::TestFolder() + L"launch_recorder.exe", video));
    SetEnvironmentVariableW(L"SNIP_STAY_xDrenTVPlayer", L"120000");
    Child player;
    ASSERT_TRUE(testsupport::Start(player, video, L""));
    SetEnvironmentVariableW(L"SNIP_STAY_xDrenTVPlayer", nullptr);
    ASSERT_TRUE(WaitForLaunches(L"xDrenTVPlayer.exe", 1));

    StartResident();
    PressFnOne();
    HWND notice = nullptr;
    ASSERT_TRUE(testsupport::WaitFor([&] { return (notice = Notice()) != nullptr && IsWindowVisible(notice); }, 10000));
    EXPECT_EQ(WindowText(notice), L"Orvo Clip");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(notice, 2003)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(notice, 2002)));
    EXPECT_NE(WindowText(GetDlgItem(notice, 2003)).find(L"video"), std::wstring::npos);
    ASSERT_EQ(LaunchesOf(L"QESVirtualInput.exe").size(), 1u);
    EXPECT_EQ(LaunchesOf(L"QESVirtualInput.exe")[0].substr(0, 8), L"-Unveil\t");
    EXPECT_TRUE(LaunchesOf(L"Snipora.exe").empty());

    // Another window takes the foreground; the next Fn+1 brings the same notice back.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(other);
    ASSERT_TRUE(testsupport::WaitFor([&] { return GetForegroundWindow() == other; }, 5000));
    SettleAfterPress();
    PressFnOne();
    EXPECT_TRUE(testsupport::WaitFor([&] { return GetForegroundWindow() == notice; }, 10000))
        << "the open notice did not come forward";
    EXPECT_EQ(CountNotices(), 1);
    EXPECT_EQ(Notice(), notice);
    DestroyWindow(other);

    // The session ends: the notice closes and the launcher agrees; the end deletes the clip files.
    const std::wstring cut = tempclip::FilePath(L"Cut.png", true);
    HANDLE file = CreateFileW(cut.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(HookWindow(), WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 10000, &answer));
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    EXPECT_TRUE(testsupport::WaitFor([&] { return !IsWindow(notice); }, 10000));
    EXPECT_EQ(resident_.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
    SendMessageTimeoutW(HookWindow(), WM_ENDSESSION, TRUE, 0, SMTO_BLOCK, 10000, &answer);
    EXPECT_EQ(resident_.Wait(10000), 1u) << "the loop ends with 1";
    EXPECT_FALSE(testsupport::FileExists(cut));
    player.Kill();
}

TEST_F(LauncherE2E, SniporaMissingGivesTheLinkNoticeAndAHungShowDesktopProgramIsNotWaitedFor) {
    DeleteFileW((SniporaFolder() + L"Snipora.exe").c_str());
    // QESVirtualInput hangs for half a minute: the launcher goes on after a few seconds.
    SetEnvironmentVariableW(L"SNIP_STAY_QESVirtualInput", L"30000");
    StartResident();
    PressFnOne();
    HWND notice = nullptr;
    ASSERT_TRUE(testsupport::WaitFor([&] { return (notice = Notice()) != nullptr && IsWindowVisible(notice); }, 15000))
        << "the notice waited for the hung sibling";
    EXPECT_EQ(WindowText(notice), L"Orvo Clip");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(notice, 2002)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(notice, 2003)));
    EXPECT_NE(WindowText(GetDlgItem(notice, 2002)).find(L"<a "), std::wstring::npos);
    EXPECT_EQ(WindowText(GetDlgItem(notice, 2001)), L"OK");
    // OK closes it; the launcher stays.
    SendMessageW(GetDlgItem(notice, 2001), BM_CLICK, 0, 0);
    EXPECT_TRUE(testsupport::WaitFor([&] { return !IsWindow(notice); }, 10000));
    EXPECT_EQ(resident_.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
}

TEST_F(LauncherE2E, OrvoClipInstalledRunsTheAppvokeTaskAndDeletesItASecondLater) {
    fakes_.SetPackages(L"5C2E71F0.OrvoClip_0h4tqz8wk1rmv");
    CRegistryMgr registry;
    registry.CreateKey(regnames::kStartup);
    registry.SetString(regnames::kStartup, regnames::kFn, L"OFF");  // not consulted for the store app
    StartResident();
    EXPECT_TRUE(testsupport::WaitFor([&] { return registry.GetString(kLauncherStartup, L"IsOrvoClipExist") == L"Y"; },
                                     5000));
    fakes_.ClearCalls();
    PressFnOne();
    ASSERT_TRUE(testsupport::WaitFor([&] { return !fakes_.Calls(L"Folder.RegisterTaskDefinition").empty(); }, 10000));
    const std::wstring folder = InstallFolder().substr(0, InstallFolder().size() - 1);
    std::vector<std::wstring> calls = fakes_.Calls();
    EXPECT_TRUE(HasCall(calls, L"ExecAction.put_Path|" + InstallFolder() + L"ShellAppvoke.exe"));
    EXPECT_TRUE(HasCall(calls, L"ExecAction.put_WorkingDirectory|" + folder));
    EXPECT_TRUE(HasCall(calls, L"ExecAction.put_Arguments|/ExecuteClip"));
    // Timer 2 deletes the task about a second later.
    EXPECT_TRUE(testsupport::WaitFor([&] { return HasCall(fakes_.Calls(L"Folder.DeleteTask"),
                       L"Folder.DeleteTask|\\Dren Corporation\\Panelia\\Orvo Capture|Appvoke|0"); }, 5000));
    EXPECT_TRUE(testsupport::WaitFor([&] { return fakes_.TaskStore().find(L"\\Appvoke\t") == std::wstring::npos; },
                                     5000));
    EXPECT_TRUE(LaunchesOf(L"Snipora.exe").empty());
}

TEST_F(LauncherE2E, FnOneStartsTheResidentSniporasClipAndSniporasHaltEndsTheLauncher) {
    ASSERT_TRUE(Copy(testsupport::BinFolder() + L"Snipora.exe", SniporaFolder() + L"Snipora.exe"));
    Child snipora;
    ASSERT_TRUE(testsupport::Start(snipora, SniporaFolder() + L"Snipora.exe", L""));
    HWND clip = nullptr;
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return (clip = winsearch::FindTopLevelWindowWithProp(L"Snipora_ClipWindow")) && IsWindowVisible(clip); },
        20000));
    // Cancel the first clip; the window waits hidden for the next request.
    PostMessageW(clip, WM_CLOSE, 0, 0);
    HWND waiting = nullptr;
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            waiting = winsearch::FindTopLevelWindowWithProp(L"Snipora_ClipWindow");
            return waiting && !IsWindowVisible(waiting);
        },
        15000));

    StartResident();
    PressFnOne();
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            HWND now = winsearch::FindTopLevelWindowWithProp(L"Snipora_ClipWindow");
            return now && IsWindowVisible(now);
        },
        20000))
        << "Snipora did not show its mask";

    EXPECT_EQ(testsupport::RunAndWait(SniporaFolder() + L"Snipora.exe", L"/Halt"), 0u);
    EXPECT_EQ(snipora.Wait(10000), 0u);
    EXPECT_EQ(resident_.Wait(10000), 0u) << "the launcher observes Snipora's halt";
}

}  // namespace
