// The app-visibility watcher of the clip window, on its real activation path: our own
// app-visibility server registered under the real class id, Snipora unchanged. The test plays
// the Start screen by writing the server's state and keeping another window in front.
#include <gtest/gtest.h>
#include <shobjidl.h>

#include <string>

#include "Desktop.h"
#include "FakeServers.h"
#include "TestSupport.h"
#include "common/RegistryNames.h"
#include "framework/UniqueHandle.h"
#include "framework/WindowSearch.h"

using testsupport::Child;

namespace {

using e2e::ClipWindow;
using e2e::Snipora;
using e2e::Visible;

std::string Describe(HWND hwnd) {
    wchar_t name[64] = {}, title[64] = {};
    GetClassNameW(hwnd, name, 64);
    GetWindowTextW(hwnd, title, 64);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    std::string text;
    for (const wchar_t* p = name; *p; ++p)
        text += static_cast<char>(*p);
    text += " / ";
    for (const wchar_t* p = title; *p; ++p)
        text += static_cast<char>(*p);
    return text + " / pid " + std::to_string(pid) + (GetPropW(hwnd, L"Snipora_ClipWindow") ? " clip" : "") +
           (GetPropW(hwnd, L"Snipora_ToolWindow") ? " tool" : "");
}

std::string Log(const fakes::FakeSession& session) {
    std::string text;
    for (const std::wstring& call : session.Calls()) {
        text += "\n  ";
        for (wchar_t c : call)
            text += static_cast<char>(c);
    }
    return text;
}

// A plain window of another program, in front as the Start screen or a store app would be.
class CoveringWindow {
public:
    CoveringWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = L"SnipE2eCovering";
        RegisterClassW(&wc);
        hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"Covering", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr,
                                wc.hInstance, nullptr);
        ShowWindow(hwnd_, SW_SHOWNORMAL);
    }
    ~CoveringWindow() { DestroyWindow(hwnd_); }
    bool BringToFront() {
        SetForegroundWindow(hwnd_);
        // In front and staying there: nothing else is about to take the foreground back.
        if (!testsupport::WaitFor([this] { return GetForegroundWindow() == hwnd_; }, 3000))
            return false;
        testsupport::Pause(700);
        return GetForegroundWindow() == hwnd_;
    }
    HWND hwnd() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};

class AppVisibilityE2E : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::FreshStart());
        fakes::RemoveLeftoverRegistrations();
        const std::wstring folder = testsupport::TempFolder();
        state_ = folder + L"snip-appvis-state.txt";
        SetEnvironmentVariableW(L"SNIP_FAKE_APPVIS", state_.c_str());
        WriteState(false, 1);
    }
    void TearDown() override {
        testsupport::RunAndWait(Snipora(), L"/HaltAll");
        resident_.Wait(10000);
        SetEnvironmentVariableW(L"SNIP_FAKE_APPVIS", nullptr);
        DeleteFileW(state_.c_str());
    }

    // The Start screen shown or not, the first monitor's mode; each write is announced.
    void WriteState(bool startScreen, int monitorMode) {
        ++generation_;
        const std::string text = "generation " + std::to_string(generation_) + "\nlauncher " +
                                 (startScreen ? "1" : "0") + "\nmonitor " + std::to_string(monitorMode) + "\n";
        UniqueFileHandle file(CreateFileW(state_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    size_t Fired(const fakes::FakeSession& session) { return session.Calls(L"AppVisibility.Fire").size(); }
    bool WaitForFired(const fakes::FakeSession& session, size_t count) {
        return testsupport::WaitFor([&] { return Fired(session) >= count; }, 5000);
    }
    // Snipora resident, its first clip ended with Escape: the window waits hidden.
    void StartResidentWaiting() {
        ASSERT_TRUE(testsupport::Start(resident_, Snipora(), L""));
        ASSERT_TRUE(testsupport::WaitFor([] { return Visible(ClipWindow()); }, 15000));
        testsupport::Pause(300);
        testsupport::RunUnix(L"/usr/bin/xdotool key Escape");
        ASSERT_TRUE(testsupport::WaitFor([] { return ClipWindow() && !Visible(ClipWindow()); }, 10000));
    }

    std::wstring state_;
    long generation_ = 0;
    Child resident_;
};

TEST_F(AppVisibilityE2E, ARequestBehindTheStartScreenBringsTheClipForwardWhenTheDesktopReturns) {
    fakes::FakeSession session;
    fakes::ClassRegistration registration(CLSID_AppVisibility, fakes::AppVisibilityDll());
    StartResidentWaiting();
    ASSERT_FALSE(session.Calls(L"AppVisibility.Advise").empty()) << "the clip window subscribes";

    CoveringWindow start;
    WriteState(true, 1);  // the Start screen comes up
    ASSERT_TRUE(WaitForFired(session, 1));
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    ASSERT_TRUE(testsupport::WaitFor([] { return Visible(ClipWindow()); }, 15000));
    testsupport::Pause(1500);  // the clip has settled in front
    ASSERT_TRUE(start.BringToFront()) << "the request came while the Start screen was in front";

    WriteState(false, 1);  // back to the desktop
    ASSERT_TRUE(WaitForFired(session, 2));
    EXPECT_TRUE(testsupport::WaitFor([] { return GetForegroundWindow() == ClipWindow(); }, 5000))
        << "the clip window comes forward; now " << Describe(GetForegroundWindow()) << Log(session);

    EXPECT_FALSE(session.Calls(L"AppVisibility.IsLauncherVisible").empty());
    EXPECT_FALSE(session.Calls(L"AppVisibility.GetAppVisibilityOnMonitor").empty());

    // The end of the process cancels what is still subscribed.
    testsupport::RunAndWait(Snipora(), L"/HaltAll");
    resident_.Wait(10000);
    EXPECT_EQ(session.Calls(L"AppVisibility.Unadvise").size(), session.Calls(L"AppVisibility.Advise").size());
}

// A return without a new request (the second half of "once") is checked on the decision itself
// (DesktopStateTest) and here without any request at all.
TEST_F(AppVisibilityE2E, AStoreAppInFrontWithoutARequestLeavesTheWindowsAlone) {
    fakes::FakeSession session;
    fakes::ClassRegistration registration(CLSID_AppVisibility, fakes::AppVisibilityDll());
    StartResidentWaiting();
    CoveringWindow app;
    ASSERT_TRUE(app.BringToFront());
    WriteState(false, 2);  // a store app covers the monitor
    ASSERT_TRUE(WaitForFired(session, 1));
    WriteState(false, 1);
    ASSERT_TRUE(WaitForFired(session, 2));
    testsupport::Pause(1500);
    EXPECT_EQ(GetForegroundWindow(), app.hwnd());
    EXPECT_FALSE(Visible(ClipWindow()));
}

TEST_F(AppVisibilityE2E, WithoutTheServiceClipsRunAsBefore) {
    // Wine as it is: creating the service fails with class-not-registered.
    StartResidentWaiting();
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    EXPECT_TRUE(testsupport::WaitFor([] { return Visible(ClipWindow()); }, 15000));
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/HaltAll"), 0u);
    EXPECT_NE(resident_.Wait(10000), static_cast<DWORD>(STILL_ACTIVE)) << "ends cleanly";
}

}  // namespace
