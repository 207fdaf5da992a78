// Which window Appvoke takes for the browser's page: the browser executables it forms, the
// process check, and the descendant walk that only asks a content window of the exact class
// in a qualifying process. This test program's own windows and path stand in for the browser
// (the whole road with a browser of its own runs in tests/e2e/AppvokeE2ETest.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "appvoke/BrowserPage.h"

namespace {

using Paths = std::vector<std::wstring>;

std::wstring OwnImage() {
    wchar_t path[MAX_PATH]{};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towupper(c));
    return text;
}

// A top-level window of this process with an intermediate child and, inside it, a child of
// class `contentClass` that counts the page requests it receives.
class PageHost {
public:
    explicit PageHost(const wchar_t* contentClass) : contentClass_(contentClass) {
        request_ = RegisterWindowMessageW(L"WM_HTML_GETOBJECT");
        Register(L"AppvokeTestFrame", DefWindowProcW);
        Register(L"AppvokeTestView", DefWindowProcW);
        Register(contentClass, ContentProc);
        frame_ = CreateWindowExW(0, L"AppvokeTestFrame", L"", WS_POPUP, 40, 30, 300, 200, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        HWND view = CreateWindowExW(0, L"AppvokeTestView", L"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, frame_, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        CreateWindowExW(0, contentClass, L"", WS_CHILD | WS_VISIBLE, 5, 5, 100, 100, view, nullptr,
                        GetModuleHandleW(nullptr), nullptr);
        requests_ = 0;
    }
    // Window class names are case-insensitive within a process: the content class goes again,
    // so that the next host can register another spelling.
    ~PageHost() {
        DestroyWindow(frame_);
        UnregisterClassW(contentClass_, GetModuleHandleW(nullptr));
    }
    HWND frame() const { return frame_; }
    static int requests() { return requests_; }

private:
    static void Register(const wchar_t* name, WNDPROC proc) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = name;
        RegisterClassW(&wc);  // the frame and view classes stay from the first host
    }
    static LRESULT CALLBACK ContentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == request_ && request_) {
            ++requests_;
            return 0;  // no document
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    static inline UINT request_ = 0;
    static inline int requests_ = 0;
    const wchar_t* contentClass_;
    HWND frame_ = nullptr;
};

TEST(AppvokeBrowserPage, BrowserPathsUnderProgramFilesAndOnX64ProgramW6432) {
    wchar_t programFiles[MAX_PATH]{}, programW6432[MAX_PATH]{};
    ASSERT_TRUE(GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH));
    ASSERT_TRUE(GetEnvironmentVariableW(L"ProgramW6432", programW6432, MAX_PATH));
    EXPECT_EQ(browserpage::BrowserExecutables(),
              (Paths{std::wstring(programFiles) + L"\\Internet Explorer\\iexplore.exe",
                     std::wstring(programW6432) + L"\\Internet Explorer\\iexplore.exe"}));

    // A variable that is not set gives no path rather than one with "%…%" in it.
    SetEnvironmentVariableW(L"ProgramW6432", nullptr);
    const Paths one = browserpage::BrowserExecutables();
    SetEnvironmentVariableW(L"ProgramW6432", programW6432);
    EXPECT_EQ(one, Paths{std::wstring(programFiles) + L"\\Internet Explorer\\iexplore.exe"});
}

TEST(AppvokeBrowserPage, ProcessQualifiesWhenItsImageIsAnyFormedPathInAnyCase) {
    PageHost host(L"Internet Explorer_Server");
    const std::wstring own = OwnImage();
    const struct {
        Paths executables;
        bool qualifies;
    } cases[] = {
        {{own}, true},  // one formed path is enough (a processor that is not x64 forms only one)
        {{Upper(own)}, true},
        {{L"C:\\Program Files\\Internet Explorer\\iexplore.exe", own}, true},
        {{own, L"C:\\Program Files\\Internet Explorer\\iexplore.exe"}, true},
        {{}, false},
        {{L"C:\\Program Files\\Internet Explorer\\iexplore.exe"}, false},
        {{own + L".exe"}, false},
        {{own.substr(0, own.size() - 4)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.executables));
        EXPECT_EQ(browserpage::RunsBrowser(host.frame(), c.executables), c.qualifies);
    }
    EXPECT_FALSE(browserpage::RunsBrowser(nullptr, {own}));
}

TEST(AppvokeBrowserPage, OnlyAContentWindowOfTheExactClassInAQualifyingProcessIsAsked) {
    const std::wstring own = OwnImage();
    const struct {
        const wchar_t* contentClass;
        Paths executables;
        int requests;
    } cases[] = {
        {L"Internet Explorer_Server", {own}, 1},
        {L"Internet Explorer_Server", {L"C:\\Program Files\\Internet Explorer\\iexplore.exe"}, 0},
        {L"internet explorer_server", {own}, 0},  // the class name is compared exactly
        {L"Internet Explorer_Server2", {own}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.contentClass)));
        PageHost host(c.contentClass);
        // A content window that gives no document: no page.
        EXPECT_FALSE(browserpage::FindPage(host.frame(), c.executables).has_value());
        EXPECT_EQ(PageHost::requests(), c.requests);
    }
    EXPECT_FALSE(browserpage::FindPage(nullptr, {own}).has_value());
}

}  // namespace
