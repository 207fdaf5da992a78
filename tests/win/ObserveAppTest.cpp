#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <atomic>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "common/ObserveApp.h"

using testsupport::Child;

namespace {

// A window of the test process that records the "CObserveAppNotify" messages it receives.
class NotifySink {
public:
    NotifySink() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SnipTestNotifySink";
        RegisterClassW(&wc);
        hwnd_ = CreateWindowW(L"SnipTestNotifySink", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance,
                              nullptr);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~NotifySink() { DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }
    WPARAM received = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == CObserveApp::NotifyMessage()) {
            auto* self = reinterpret_cast<NotifySink*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            if (self)
                self->received = wParam;
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    HWND hwnd_ = nullptr;
};

class ObserveAppTest : public testing::Test {
protected:
    struct Observer {
        Child child;
        std::wstring report;
    };

    std::unique_ptr<Observer> StartObserver(const wchar_t* mode, HWND notify = nullptr) {
        auto observer = std::make_unique<Observer>();
        static int counter = 0;
        const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
        const std::wstring readyName = L"SnipTestReady-" + tag;
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        observer->report = std::wstring(temp) + L"observe-" + tag + L".txt";
        DeleteFileW(observer->report.c_str());
        const std::wstring args = std::wstring(mode) + L" " + std::to_wstring(reinterpret_cast<INT_PTR>(notify)) +
                                  L" " + readyName + L" \"" + observer->report + L"\"";
        EXPECT_TRUE(testsupport::Start(observer->child, testsupport::TestFolder() + L"observe_child.exe", args));
        // A child that a signal ends as it starts observing may not get as far as saying so.
        const HANDLE waits[] = {ready, observer->child.pi.hProcess};
        EXPECT_LT(WaitForMultipleObjects(2, waits, FALSE, 20000), WAIT_OBJECT_0 + 2) << "child did not get ready";
        CloseHandle(ready);
        return observer;
    }

    static std::string Report(const Observer& o) { return testsupport::ReadFileBytes(o.report); }

    // Signals one of the named events through a fresh observer of this process, then drops every
    // handle of this process to it so that the next test starts with an unsignalled event.
    static void Signal(bool all) {
        CObserveApp signaller(L"Snipwerk");
        HANDLE event = all ? signaller.AllShutdownEvent() : signaller.UserShutdownEvent();
        ASSERT_NE(event, nullptr);
        SetEvent(event);
    }
};

TEST_F(ObserveAppTest, SessionEventEndsObserversAndLeavesNonObserversAlone) {
    auto observing = StartObserver(L"observe");
    auto constructedOnly = StartObserver(L"construct");
    EXPECT_EQ(Report(*observing), "observe=1 owner=1");
    Signal(false);
    EXPECT_EQ(observing->child.Wait(10000), 0u);
    EXPECT_EQ(constructedOnly->child.Wait(1500), static_cast<DWORD>(STILL_ACTIVE));
    constructedOnly->child.Kill();
}

TEST_F(ObserveAppTest, SecondObserverDoesNotOwnTheUserMutexButStillObserves) {
    auto first = StartObserver(L"observe");
    auto second = StartObserver(L"observe");
    EXPECT_EQ(Report(*first), "observe=1 owner=1");
    EXPECT_EQ(Report(*second), "observe=1 owner=0");
    Signal(true);  // the all-sessions event ends both
    EXPECT_EQ(first->child.Wait(10000), 0u);
    EXPECT_EQ(second->child.Wait(10000), 0u);
}

TEST_F(ObserveAppTest, NotificationWindowHearsWhichEventBeforeTheCallbackEndsTheProcess) {
    for (const bool all : {true, false}) {
        NotifySink sink;
        auto observer = StartObserver(L"observe", sink.hwnd());
        EXPECT_EQ(Report(*observer), "observe=1 owner=1 notify=1");
        Signal(all);
        EXPECT_EQ(observer->child.Wait(10000), 0u);
        // The callback ends the child at once, so a message that arrives was posted before it.
        EXPECT_TRUE(testsupport::WaitFor([&] { return sink.received != 0; }, 3000));
        EXPECT_EQ(sink.received, all ? 1u : 2u);
    }
}

// Counts the callbacks, which arrive on the watcher thread.
class CountingCallback : public CObserveApp::IObserveEvent {
public:
    void OnShutdownAll() override { ++all; }
    void OnShutdownUser() override { ++user; }
    std::atomic<int> all{0};
    std::atomic<int> user{0};
};

TEST_F(ObserveAppTest, StopWatcherEndsAnIdleWatcherAndObserveStartsANewOne) {
    CObserveApp observer(L"SnipwerkStopTest");
    CountingCallback callback;
    observer.SetCallback(&callback);
    ASSERT_NE(observer.UserShutdownEvent(), nullptr);
    EXPECT_TRUE(observer.Observe(true));
    EXPECT_TRUE(observer.StopWatcher());

    // A stopped watcher hears nothing.
    SetEvent(observer.UserShutdownEvent());
    testsupport::Pause(300);
    EXPECT_EQ(callback.user, 0);
    ResetEvent(observer.UserShutdownEvent());

    // Observing again starts a watcher that does.
    EXPECT_TRUE(observer.Observe(true));
    SetEvent(observer.UserShutdownEvent());
    EXPECT_TRUE(testsupport::WaitFor([&] { return callback.user == 1; }, 3000)) << "the restarted watcher is deaf";
    EXPECT_EQ(callback.all, 0);
    ResetEvent(observer.UserShutdownEvent());

    EXPECT_TRUE(observer.Observe(false));
    EXPECT_EQ(observer.UserMutex(), nullptr);
}

TEST_F(ObserveAppTest, ObjectNamesFollowTheInstanceName) {
    CObserveApp observer(L"Snipwerk");
    wchar_t* name = observer.FormatObjectName(L"Global\\%s-MutexAll");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, L"Global\\Snipwerk-MutexAll");
    delete[] name;
    HANDLE byName = OpenEventW(SYNCHRONIZE, FALSE, L"Snipwerk-Shutdown-User");
    EXPECT_NE(byName, nullptr) << "the constructor creates the session's shutdown event";
    if (byName)
        CloseHandle(byName);
}

// A process that keeps the events open (as every Snipora process does from its start) keeps a
// signal alive after the halt it carried has ended every observer.
TEST_F(ObserveAppTest, SignalLeftOverFromACompletedHaltIsClearedForTheNextObserver) {
    for (const bool all : {false, true}) {
        CObserveApp holder(L"Snipwerk");
        HANDLE event = all ? holder.AllShutdownEvent() : holder.UserShutdownEvent();
        ASSERT_NE(event, nullptr);
        SetEvent(event);
        auto observer = StartObserver(L"observe");
        EXPECT_EQ(observer->child.Wait(1500), static_cast<DWORD>(STILL_ACTIVE)) << (all ? "all" : "user");
        EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "reset";
        SetEvent(event);  // a new halt still ends it
        EXPECT_EQ(observer->child.Wait(10000), 0u);
    }
}

// While another process holds the observers' mutex, a signalled event is a halt in progress, if
// it was made by our own user; one made by another user is not trusted.
TEST_F(ObserveAppTest, SignalWhileTheMutexStaysHeldEndsAnObserverOnlyWhenOurUserMadeTheEvent) {
    struct Case {
        const wchar_t* mutex;
        const wchar_t* event;
        bool foreignOwner;
        bool ends;
    };
    const Case cases[] = {
        {L"Snipwerk-MutexUser", L"Snipwerk-Shutdown-User", false, true},
        {L"Snipwerk-MutexUser", L"Snipwerk-Shutdown-User", true, false},
        {L"Global\\Snipwerk-MutexAll", L"Global\\Snipwerk-Shutdown-All", true, false},
    };
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    alignas(TOKEN_USER) BYTE user[256];
    DWORD length = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, sizeof(user), &length));
    CloseHandle(token);
    PSID foreign = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-21-1111-2222-3333-1001", &foreign));

    for (const Case& c : cases) {
        // A process that holds the mutex and does not end: this one.
        HANDLE mutex = CreateMutexW(nullptr, TRUE, c.mutex);
        ASSERT_NE(mutex, nullptr);
        SECURITY_DESCRIPTOR descriptor;
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);  // open to everyone
        SetSecurityDescriptorOwner(&descriptor,
                                   c.foreignOwner ? foreign : reinterpret_cast<TOKEN_USER*>(user)->User.Sid, FALSE);
        SECURITY_ATTRIBUTES attributes{sizeof(attributes), &descriptor, FALSE};
        HANDLE event = CreateEventW(&attributes, TRUE, TRUE, c.event);
        ASSERT_NE(event, nullptr);
        ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "an earlier test left it open";

        auto observer = StartObserver(L"observe");
        if (c.ends) {
            EXPECT_EQ(observer->child.Wait(10000), 0u) << c.event;
        } else {
            EXPECT_EQ(observer->child.Wait(1500), static_cast<DWORD>(STILL_ACTIVE)) << c.event;
            observer->child.Kill();
        }
        CloseHandle(event);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    LocalFree(foreign);
}

}  // namespace
