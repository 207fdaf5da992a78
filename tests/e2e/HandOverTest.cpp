// Start requests handed from a second Snipora process to the resident one are never lost: not
// while the resident copy is still starting, not while one of its windows ends and the next is
// made, not in a burst. The stress rounds end a clip in every way a person or a program does and
// send "/LaunchSP" from a second process a random moment later; every round must end with a new
// clip covering the screen. They run inside Wine's virtual desktop, as every test does, and again
// on the bare screen without it (no window manager there: hiding a captioned window makes Wine
// wait up to a second).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Desktop.h"
#include "KnownScreen.h"
#include "ScreenPixels.h"
#include "TestSupport.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "framework/WindowSearch.h"

using testsupport::Child;

namespace {

using e2e::CentreOf;
using e2e::Click;
using e2e::ClipWindow;
using e2e::Drag;
using e2e::EditWindow;
using e2e::IsMasked;
using e2e::Poll;
using e2e::Snipora;
using e2e::Visible;
using e2e::Xdo;

constexpr UINT kClipLaunch = WM_USER + 13;
constexpr int kBackButton = 1018;
constexpr wchar_t kInstanceMutex[] = L"Local\\Snipwerk_{2215D0BF-E812-462C-925E-73C03E651652}";
// The desktop the bare-screen rounds run on: a name without a size under
// HKCU\Software\Wine\Explorer\Desktops, so Wine shows its windows straight on the X screen.
constexpr wchar_t kBareDesktop[] = L"SnipwerkBareScreen";

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The clip window covers the screen with a frozen screen taken of the picture as it is now:
// a new clip after the last change of the picture. Points left of the editor and the tool window.
bool FreshClipCoversTheScreen(bool inverted) {
    HWND clip = ClipWindow();
    RECT rect{};
    if (!Visible(clip) || EditWindow() || !GetWindowRect(clip, &rect) || rect.left != 0 || rect.top != 0 ||
        rect.right != GetSystemMetrics(SM_CXSCREEN) || rect.bottom != GetSystemMetrics(SM_CYSCREEN))
        return false;
    for (const POINT p : {POINT{40, 40}, POINT{130, 380}, POINT{60, 720}}) {
        const screenpixels::Pixels shown = screenpixels::CaptureScreen({p.x, p.y, p.x + 1, p.y + 1});
        if (shown.data.empty() || !IsMasked(shown.at(0, 0), KnownScreen::Expected(p.x, p.y, inverted)))
            return false;
    }
    return true;
}

bool RunningOnTheBareScreen() {
    wchar_t name[64] = {};
    DWORD length = 0;
    return GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, name, sizeof(name), &length) &&
           wcscmp(name, kBareDesktop) == 0;
}

int EnvironmentNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

class HandOver : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::FreshStart());
        CRegistryMgr registry;
        registry.CreateKey(regnames::kStartup);
        registry.SetDWORD(regnames::kStartup, regnames::kClipShape, 0);  // rectangle
    }
    void TearDown() override {
        Xdo(L"mouseup 1");
        testsupport::RunAndWait(Snipora(), L"/HaltAll");
        resident_.Wait(10000);
    }

    Child resident_;
};

// The clip window of a copy that has just started: notes a start request in a property.
LRESULT CALLBACK StartingClipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kClipLaunch)
        SetPropW(hwnd, L"SnipTest_Heard", reinterpret_cast<HANDLE>(1));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A copy that is still starting holds its mutex but shows no window yet: the request waits for
// the window instead of being dropped. Stand-ins play the starting copy.
TEST_F(HandOver, RequestWaitsForTheWindowOfACopyThatIsStillStarting) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    ASSERT_NE(mutex, nullptr);
    Child second;
    ASSERT_TRUE(testsupport::Start(second, Snipora(), L"/LaunchSP"));
    testsupport::Pause(1200);  // longer than Snipora takes to show its clip window

    WNDCLASSW wc{};
    wc.lpfnWndProc = StartingClipProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SnipTestStartingClip";
    RegisterClassW(&wc);
    HWND clip = CreateWindowW(L"SnipTestStartingClip", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance,
                              nullptr);
    winsearch::SetRoleProp(clip, L"Snipora_ClipWindow");
    EXPECT_TRUE(testsupport::WaitFor([&] { return GetPropW(clip, L"SnipTest_Heard") != nullptr; }, 8000));
    EXPECT_EQ(second.Wait(5000), 0u);
    DestroyWindow(clip);

    // Without a window the search is bounded: the second start gives up and ends.
    Child third;
    const auto start = Clock::now();
    ASSERT_TRUE(testsupport::Start(third, Snipora(), L"/LaunchSP"));
    EXPECT_EQ(third.Wait(15000), 0u);
    printf("hand-over search without a window gave up after %.0f ms\n", MsSince(start));
    CloseHandle(mutex);
}

// Several requests at once, while the copy waits hidden: one clip, in the waiting window itself,
// not a restart for each request.
TEST_F(HandOver, BurstOfRequestsGivesOneClip) {
    ASSERT_TRUE(testsupport::Start(resident_, Snipora(), L""));
    ASSERT_TRUE(Poll([] { return Visible(ClipWindow()); }, 15000));
    testsupport::Pause(500);
    HWND ended = ClipWindow();
    PostMessageW(ended, WM_CLOSE, 0, 0);
    // The next clip window, hidden and waiting: the same window for half a second.
    HWND waiting = nullptr;
    DWORD since = GetTickCount();
    ASSERT_TRUE(Poll(
        [&] {
            HWND now = ClipWindow();
            if (now != waiting) {
                waiting = now;
                since = GetTickCount();
            }
            return waiting && waiting != ended && !IsWindowVisible(waiting) && GetTickCount() - since > 500;
        },
        10000));

    for (int i = 0; i < 4; ++i)
        PostMessageW(waiting, kClipLaunch, 0x100, 0xA8);
    std::set<HWND> windows;
    Poll(
        [&] {
            if (HWND now = ClipWindow())
                windows.insert(now);
            return false;
        },
        3000);
    EXPECT_TRUE(Visible(ClipWindow()));
    EXPECT_EQ(ClipWindow(), waiting) << "the clip restarted";
    EXPECT_EQ(windows.size(), 1u);
}

enum class Ending { Escape, Close, EditorClose, EditorBack };
const wchar_t* Name(Ending e) {
    switch (e) {
    case Ending::Escape:
        return L"Escape";
    case Ending::Close:
        return L"WM_CLOSE";
    case Ending::EditorClose:
        return L"editor closed";
    case Ending::EditorBack:
        return L"editor Back";
    }
    return L"";
}

// Rounds of: end the clip one way or another, send "/LaunchSP" from a second process 0 to 1.5 s
// later, and expect a new clip covering the screen. The picture behind changes every round, so a
// frozen screen of the picture as it is now proves that the request made a new clip.
// At most `rounds` (SNIP_HANDOVER_ROUNDS), and no new round after SNIP_HANDOVER_SECONDS unless
// fewer than two of each ending have run: on the bare screen a round takes several seconds, as
// Wine waits up to 2 s for each window it hides there.
void RunStressRounds(const char* mode) {
    const int rounds = EnvironmentNumber("SNIP_HANDOVER_ROUNDS", 24);
    const double budgetMs = 1000.0 * EnvironmentNumber("SNIP_HANDOVER_SECONDS", 80);
    constexpr int kMinimumRounds = 8;
    const unsigned seed =
        static_cast<unsigned>(EnvironmentNumber("SNIP_HANDOVER_SEED", static_cast<int>(GetTickCount())));
    printf("%s: up to %d rounds, seed %u (SNIP_HANDOVER_SEED repeats them)\n", mode, rounds, seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delays(0, 1500);

    KnownScreenThread screen;
    bool inverted = false;
    Child resident;
    ASSERT_TRUE(testsupport::Start(resident, Snipora(), L""));
    const bool firstClip = Poll([&] { return FreshClipCoversTheScreen(inverted); }, 15000);
    if (!firstClip)
        testsupport::RunUnix(L"/usr/bin/import -window root /tmp/snipwerk-handover-first.png");
    ASSERT_TRUE(firstClip) << "the first start's clip (screen: /tmp/snipwerk-handover-first.png)";

    double worst = 0;
    Ending worstEnding = Ending::Escape;
    int worstDelay = 0;
    std::vector<double> times;
    const auto started = Clock::now();
    int played = 0;
    for (int round = 0; round < rounds && (round < kMinimumRounds || MsSince(started) < budgetMs); ++round) {
        played = round + 1;
        const auto roundStart = Clock::now();
        const Ending ending = static_cast<Ending>(round % 4);
        const int delay = delays(random);
        testsupport::Pause(150);
        HWND clip = ClipWindow();
        ASSERT_TRUE(Visible(clip)) << "round " << round;
        HWND editor = nullptr;
        if (ending == Ending::EditorClose || ending == Ending::EditorBack) {
            Drag({200 + round % 5 * 10, 150}, {420, 330});
            ASSERT_TRUE(Poll([&] { return Visible(editor = EditWindow()); }, 10000)) << "round " << round;
            testsupport::Pause(300);
        }
        inverted = !inverted;
        screen.SetInverted(inverted);

        switch (ending) {
        case Ending::Escape:
            Xdo(L"key Escape");
            break;
        case Ending::Close:
            PostMessageW(clip, WM_CLOSE, 0, 0);
            break;
        case Ending::EditorClose: {
            // Unsaved: the editor asks first, and ends when the answer is No.
            PostMessageW(editor, WM_CLOSE, 0, 0);
            HWND prompt = nullptr;
            ASSERT_TRUE(Poll(
                [&] {
                    prompt = FindWindowW(L"#32770", L"Snipora");
                    return prompt && prompt != editor && IsWindowVisible(prompt);
                },
                5000))
                << "round " << round;
            testsupport::Pause(200);
            Click(CentreOf(GetDlgItem(prompt, IDNO)));
            ASSERT_TRUE(Poll([&] { return !IsWindow(prompt); }, 5000)) << "round " << round;
            break;
        }
        case Ending::EditorBack:
            Click(CentreOf(GetDlgItem(editor, kBackButton)));
            break;
        }
        Sleep(static_cast<DWORD>(delay));

        Child second;
        const auto requested = Clock::now();
        ASSERT_TRUE(testsupport::Start(second, Snipora(), L"/LaunchSP"));
        const bool fresh = Poll([&] { return FreshClipCoversTheScreen(inverted); }, 10000);
        const double ms = MsSince(requested);
        EXPECT_TRUE(fresh) << mode << " round " << round << ": "
                           << (EditWindow() ? "the editor" : Visible(ClipWindow()) ? "an old clip" : "nothing")
                           << " after ending " << static_cast<int>(ending) << " and a request " << delay
                           << " ms later";
        EXPECT_EQ(second.Wait(10000), 0u) << "round " << round;
        if (!fresh) {
            testsupport::RunUnix(L"/usr/bin/import -window root /tmp/snipwerk-handover-failed.png");
            printf("the screen after the failed round: /tmp/snipwerk-handover-failed.png\n");
            break;
        }
        printf("  round %2d: %-13ls request %4d ms after the end, clip %5.0f ms after it; round %5.0f ms\n", round,
               Name(ending), delay, ms, MsSince(roundStart));
        times.push_back(ms);
        if (ms > worst) {
            worst = ms;
            worstEnding = ending;
            worstDelay = delay;
        }
    }
    std::sort(times.begin(), times.end());
    printf("%s: %zu of %d rounds gave a new clip, in %.1f s; request -> clip covering the screen: median %.0f ms, "
           "worst %.0f ms (%ls, request %d ms after the end)\n",
           mode, times.size(), played, MsSince(started) / 1000, times.empty() ? 0.0 : times[times.size() / 2], worst,
           Name(worstEnding), worstDelay);
    testsupport::RunAndWait(Snipora(), L"/HaltAll");
    resident.Wait(10000);
}

TEST_F(HandOver, StressInTheVirtualDesktop) {
    if (RunningOnTheBareScreen())
        GTEST_SKIP() << "runs in the virtual desktop";
    RunStressRounds("virtual desktop");
}

// Runs this program again, limited to this test, on a desktop of its own that Wine shows
// straight on the X screen; there it runs the rounds itself. It is started through cmd: a program
// started straight from a process of the virtual desktop reads the screen as black under Wine 8
// (its children do not).
TEST_F(HandOver, StressOnTheBareScreen) {
    if (RunningOnTheBareScreen()) {
        RunStressRounds("bare screen");
        return;
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t cmd[MAX_PATH] = {};
    GetSystemDirectoryW(cmd, MAX_PATH);
    const std::wstring shell = std::wstring(cmd) + L"\\cmd.exe";
    std::wstring commandLine =
        L"\"" + shell + L"\" /c \"\"" + std::wstring(self) + L"\" --gtest_filter=HandOver.StressOnTheBareScreen\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.lpDesktop = const_cast<wchar_t*>(kBareDesktop);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    Child child;
    child.started = CreateProcessW(shell.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &si, &child.pi) != FALSE;
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.Wait(280000), 0u) << "the rounds on the bare screen failed (their output is above)";
}

}  // namespace
