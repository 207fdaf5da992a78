// The framework's boundaries: exceptions stop at every callback the system calls, resources come
// from the module that uses the framework, and owner-draw, notification and initialisation
// messages that did not come from the dialog's own children neither crash nor rebind anything.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FrameworkPlugin.h"
#include "FrameworkTestIds.h"
#include "TestSupport.h"
#include "common/ObserveApp.h"
#include "framework/App.h"
#include "framework/Control.h"
#include "framework/Dialog.h"
#include "framework/Resources.h"
#include "framework/UniqueHandle.h"
#include "framework/Window.h"

namespace {

constexpr UINT kThrow = WM_APP + 1;

class ThrowingWindow : public CWindowBase {
public:
    bool throwAtEnd = false;
    bool finalMessage = false;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == kThrow || (msg == WM_NCDESTROY && throwAtEnd))
            throw std::runtime_error("handler failed");
        return CWindowBase::HandleMessage(msg, wParam, lParam);
    }
    void OnFinalMessage() override { finalMessage = true; }
};

// Records what the dialog reflects to it; throws on WM_GETTEXTLENGTH when asked to.
class RecordingControl : public CControlBase {
public:
    std::vector<UINT> reflected;
    bool throwOnTextLength = false;

    std::optional<LRESULT> OnReflectedMessage(UINT msg, WPARAM, LPARAM) override {
        reflected.push_back(msg);
        return std::nullopt;
    }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_GETTEXTLENGTH && throwOnTextLength)
            throw std::runtime_error("control failed");
        return CControlBase::HandleMessage(msg, wParam, lParam);
    }
};

class TestDialog : public CDialogBase {
public:
    explicit TestDialog(HINSTANCE module = nullptr) : CDialogBase(IDD_FRAMEWORK_TEST, module) {}
    int initCount = 0;
    bool throwInInit = false;
    bool throwAtEnd = false;
    bool finalMessage = false;
    RecordingControl button;

protected:
    BOOL OnInitDialog() override {
        ++initCount;
        button.AttachDlgItem(hwnd(), IDC_FRAMEWORK_BUTTON);
        if (throwInInit)
            throw std::runtime_error("init failed");
        return TRUE;
    }
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == kThrow || (msg == WM_NCDESTROY && throwAtEnd))
            throw std::runtime_error("handler failed");
        return CDialogBase::HandleMessage(msg, wParam, lParam);
    }
    void OnFinalMessage() override { finalMessage = true; }
};

// --- Exceptions stop at the boundary ---------------------------------------------------------

TEST(FrameworkBoundary, WindowProcedureTurnsAnExceptionIntoDefaultProcessing) {
    ThrowingWindow window;
    ASSERT_TRUE(window.Create(L"SnipTestThrowingWindow", 0, WS_POPUP, L"before", 0, 0, 10, 10, nullptr));
    LRESULT result = -1;
    EXPECT_NO_THROW(result = SendMessageW(window.hwnd(), kThrow, 0, 0));
    EXPECT_EQ(result, 0) << "DefWindowProc's answer to an application message";
    // Still bound and working.
    EXPECT_EQ(CWindowBase::FromHandle(window.hwnd()), &window);
    SetWindowTextW(window.hwnd(), L"after");
    wchar_t text[16] = {};
    GetWindowTextW(window.hwnd(), text, 16);
    EXPECT_STREQ(text, L"after");

    // A handler that throws at the very end still leaves the window unbound.
    window.throwAtEnd = true;
    EXPECT_NO_THROW(DestroyWindow(window.hwnd()));
    EXPECT_EQ(window.hwnd(), nullptr);
    EXPECT_TRUE(window.finalMessage);
}

TEST(FrameworkBoundary, DialogAndSubclassProceduresTurnAnExceptionIntoDefaultProcessing) {
    TestDialog dialog;
    dialog.throwInInit = true;
    bool created = false;
    EXPECT_NO_THROW(created = dialog.Create(nullptr));
    ASSERT_TRUE(created) << "an exception in OnInitDialog does not fail the creation";
    EXPECT_EQ(CDialogBase::FromHandle(dialog.hwnd()), &dialog);

    LRESULT result = -1;
    EXPECT_NO_THROW(result = SendMessageW(dialog.hwnd(), kThrow, 0, 0));
    EXPECT_EQ(result, 0);

    // The subclassed button answers through DefSubclassProc when its handler throws.
    dialog.button.throwOnTextLength = true;
    EXPECT_NO_THROW(result = SendMessageW(dialog.button.hwnd(), WM_GETTEXTLENGTH, 0, 0));
    EXPECT_EQ(result, static_cast<LRESULT>(wcslen(L"Host button")));

    dialog.throwAtEnd = true;
    EXPECT_NO_THROW(dialog.Destroy());
    EXPECT_EQ(dialog.hwnd(), nullptr);
    EXPECT_TRUE(dialog.finalMessage);
}

TEST(FrameworkBoundary, WatcherThreadSurvivesACallbackThatThrows) {
    class ThrowingCallback : public CObserveApp::IObserveEvent {
    public:
        std::atomic<bool> called{false};
        void OnShutdownAll() override { Fail(); }
        void OnShutdownUser() override { Fail(); }

    private:
        void Fail() {
            called = true;
            throw std::runtime_error("callback failed");
        }
    };
    const std::wstring name = L"SnipwerkThrowTest-" + std::to_wstring(GetCurrentProcessId());
    CObserveApp observer(name.c_str());
    ThrowingCallback callback;
    observer.SetCallback(&callback);
    ASSERT_TRUE(observer.Observe(true));
    SetEvent(observer.UserShutdownEvent());
    ASSERT_TRUE(testsupport::WaitFor([&] { return callback.called.load(); }, 5000));
    EXPECT_TRUE(observer.StopWatcher()) << "the thread ended by itself instead of being terminated";
}

// --- Resources come from the module that uses the framework -------------------------------------

LRESULT CALLBACK HostClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP + 7)
        return 1;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A program whose start-up or message loop throws: Run ends it with the failure code after
// ExitInstance, instead of the runtime aborting the process.
class ThrowingApp : public CAppBase, public CMessageFilter {
public:
    enum class Where { Nowhere, InitInstance, MessageLoop };
    explicit ThrowingApp(Where where) : where_(where) {}
    bool InitInstance() override {
        if (where_ == Where::InitInstance)
            throw std::runtime_error("start-up");
        if (where_ == Where::Nowhere)
            return false;
        AddMessageFilter(this);
        PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
        return true;
    }
    bool PreTranslateMessage(MSG& msg) override {
        if (msg.message == WM_APP)
            throw std::runtime_error("loop");
        return false;
    }
    int ExitInstance() override {
        RemoveMessageFilter(this);
        ++exits;
        return 7;
    }
    int exits = 0;

private:
    Where where_;
};

TEST(FrameworkBoundary, AnExceptionReachingTheProgramsRunEndsItWithAFailureCode) {
    struct Case {
        ThrowingApp::Where where;
        int code;
    };
    for (const Case& c : {Case{ThrowingApp::Where::InitInstance, CAppBase::kUnexpectedFailure},
                          Case{ThrowingApp::Where::MessageLoop, CAppBase::kUnexpectedFailure},
                          Case{ThrowingApp::Where::Nowhere, 7}}) {
        ThrowingApp app(c.where);
        EXPECT_EQ(app.Run(GetModuleHandleW(nullptr), L""), c.code) << static_cast<int>(c.where);
        EXPECT_EQ(app.exits, 1) << static_cast<int>(c.where);
    }
}

TEST(FrameworkModule, PluginUsesItsOwnTemplatesStringsAndWindowClasses) {
    // The host has a dialog and strings of the same ids, and a window class of the same name.
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostClassProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SnipTestSharedClass";
    ASSERT_TRUE(RegisterClassW(&wc));
    ASSERT_EQ(res::LoadStr(IDS_FRAMEWORK_TEXT), L"host");

    UniqueLibrary plugin(LoadLibraryW((testsupport::TestFolder() + L"framework_plugin.dll").c_str()));
    ASSERT_TRUE(plugin);
    auto probe = reinterpret_cast<ProbePluginFrameworkFn>(
        reinterpret_cast<void*>(GetProcAddress(plugin.get(), "ProbePluginFramework")));
    ASSERT_NE(probe, nullptr);
    PluginReport report{};
    probe(&report);
    EXPECT_STREQ(report.text, L"plug-in");
    EXPECT_EQ(report.layout.left, 10);
    EXPECT_EQ(report.layout.top, 20);
    EXPECT_EQ(report.layout.right, 40);
    EXPECT_EQ(report.layout.bottom, 60);
    EXPECT_TRUE(report.dialogIsPlugins);
    EXPECT_TRUE(report.windowBound) << "the host's class of the same name took the window";
    EXPECT_EQ(report.windowAnswer, 7);

    // The host names the plug-in's module explicitly; its own default stays its own.
    EXPECT_EQ(res::LoadStr(IDS_FRAMEWORK_TEXT, plugin.get()), L"plug-in");
    EXPECT_EQ(res::LoadLayoutRect(IDS_FRAMEWORK_LAYOUT, 192, 192, plugin.get()).right, 80);
    {
        TestDialog fromPlugin(plugin.get());
        ASSERT_TRUE(fromPlugin.Create(nullptr));
        EXPECT_NE(GetDlgItem(fromPlugin.hwnd(), IDC_FRAMEWORK_PLUGIN_ONLY), nullptr);
    }
    TestDialog own;
    ASSERT_TRUE(own.Create(nullptr));
    EXPECT_NE(GetDlgItem(own.hwnd(), IDC_FRAMEWORK_BUTTON), nullptr);
    own.Destroy();
    UnregisterClassW(L"SnipTestSharedClass", GetModuleHandleW(nullptr));
}

// --- Messages that did not come from the dialog's own children ---------------------------------

class FrameworkMessages : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dialog_.Create(nullptr)); }
    TestDialog dialog_;
};

TEST_F(FrameworkMessages, NullAndWildPointersInOwnerDrawAndNotifyMessagesAreIgnored) {
    HWND dialog = dialog_.hwnd();
    for (const UINT msg : {WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM, WM_DELETEITEM}) {
        for (const LPARAM wild : {LPARAM{0}, LPARAM{0x10}, LPARAM{0x7FFF0000}}) {
            EXPECT_EQ(SendMessageW(dialog, msg, IDC_FRAMEWORK_BUTTON, wild), 0) << msg << " " << wild;
            PostMessageW(dialog, msg, IDC_FRAMEWORK_BUTTON, wild);
        }
    }
    testsupport::Pause(100);  // the posted ones are dispatched here
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_TRUE(dialog_.button.reflected.empty());
}

TEST_F(FrameworkMessages, OnlyOwnChildrenOnTheDialogsThreadAreReflected) {
    HWND dialog = dialog_.hwnd();
    HWND button = dialog_.button.hwnd();
    // The button's own click is reflected.
    SendMessageW(button, BM_CLICK, 0, 0);
    ASSERT_EQ(dialog_.button.reflected.size(), 1u);
    EXPECT_EQ(dialog_.button.reflected[0], static_cast<UINT>(WM_COMMAND));
    dialog_.button.reflected.clear();

    // A control object attached to a window outside the dialog hears nothing of it.
    HWND outside = CreateWindowW(L"BUTTON", L"outside", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    RecordingControl stranger;
    ASSERT_TRUE(stranger.Attach(outside));
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FRAMEWORK_BUTTON, BN_CLICKED), reinterpret_cast<LPARAM>(outside));
    EXPECT_TRUE(stranger.reflected.empty());
    // Nor does a window property, which anyone can set on our own button, name an object.
    SetPropW(button, L"SnipwerkControlObject", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x1234)));
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FRAMEWORK_BUTTON, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(dialog_.button.reflected.size(), 1u);
    RemovePropW(button, L"SnipwerkControlObject");
    dialog_.button.reflected.clear();

    // An owner-draw message sent from another thread, with a structure naming our button.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = IDC_FRAMEWORK_BUTTON;
    item.hwndItem = button;
    std::thread sender(
        [&] { SendMessageW(dialog, WM_DRAWITEM, IDC_FRAMEWORK_BUTTON, reinterpret_cast<LPARAM>(&item)); });
    testsupport::WaitFor([&] { return false; }, 300);
    sender.join();
    EXPECT_TRUE(dialog_.button.reflected.empty()) << "another thread's WM_DRAWITEM was reflected";
    // The same from the dialog's own thread is.
    SendMessageW(dialog, WM_DRAWITEM, IDC_FRAMEWORK_BUTTON, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(dialog_.button.reflected.size(), 1u);
    DestroyWindow(outside);
}

TEST_F(FrameworkMessages, SecondInitDialogNeitherRebindsNorInitialisesAgain) {
    HWND dialog = dialog_.hwnd();
    TestDialog other;
    SendMessageW(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&other));
    SendMessageW(dialog, WM_INITDIALOG, 0, 0);
    PostMessageW(dialog, WM_INITDIALOG, 0, 0x1234);
    testsupport::Pause(100);
    EXPECT_EQ(CDialogBase::FromHandle(dialog), &dialog_);
    EXPECT_EQ(dialog_.initCount, 1);
    EXPECT_EQ(other.initCount, 0);
    EXPECT_EQ(other.hwnd(), nullptr);

    // Dialog data overwritten by anyone names no object (other processes can do that too).
    SetWindowLongPtrW(dialog, DWLP_USER, 0x1234);
    EXPECT_EQ(CDialogBase::FromHandle(dialog), nullptr);
    EXPECT_EQ(SendMessageW(dialog, kThrow, 0, 0), 0) << "no handler ran";
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&dialog_));
}

}  // namespace
