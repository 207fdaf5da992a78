// SPSetting.dll in the control-panel host stand-in (PanelHost.exe, which calls it through the
// host compiler's tables), driven with real mouse clicks and keys: the page shows what the
// launcher wrote, each click writes the value the launcher reads and reports the change, and Tab
// on the last box hands the focus back to the host.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Desktop.h"
#include "PluginTestHost.h"
#include "TestSupport.h"
#include "common/RegistryMgr.h"
#include "framework/UniqueHandle.h"

namespace {

using namespace plugintest;
using Lines = std::vector<std::wstring>;

constexpr int kIdAction = 11;  // PanelHost's action button
constexpr int kIdBack = 13;    // PanelHost's control after the page

bool Poll(const std::function<bool()>& condition, DWORD ms = 10000) {
    return testsupport::WaitFor(condition, ms);
}

using e2e::Xdo;

void Click(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // Near the left end: on a check box that is the box itself.
    const int x = rect.left + std::min(8L, (rect.right - rect.left) / 2), y = (rect.top + rect.bottom) / 2;
    Xdo(L"mousemove " + std::to_wstring(x) + L" " + std::to_wstring(y) + L" sleep 0.05 click 1");
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

HWND FindDescendant(HWND parent, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (GetDlgCtrlID(child) == s->id) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The launcher's reading of a choice: "ON" 1, "OFF" 0 in any letter case, anything else -1 (which
// its start-up would overwrite with "ON").
int LauncherReads(const wchar_t* value) {
    const std::wstring text = CRegistryMgr().GetString(kKey, value);
    if (_wcsicmp(text.c_str(), L"ON") == 0)
        return 1;
    if (_wcsicmp(text.c_str(), L"OFF") == 0)
        return 0;
    return -1;
}

class PluginInHost : public testing::Test {
protected:
    void SetUp() override {
        testsupport::DeleteRegistryTree(kLaunchersKey);
        const std::wstring folder = testsupport::TempFolder();
        log_ = folder + L"panelhost-" + std::to_wstring(GetCurrentProcessId()) + L".log";
        DeleteFileW(log_.c_str());
        Xdo(L"mousemove 1300 740");
    }
    void TearDown() override {
        if (host_)
            PostMessageW(host_, WM_CLOSE, 0, 0);
        child_.Wait(10000);
        SetDpi(96);
        testsupport::DeleteRegistryTree(kLaunchersKey);
        DeleteFileW(log_.c_str());
    }

    static void SetDpi(DWORD dpi) {
        UniqueRegKey key;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_SET_VALUE, key.put()),
                  ERROR_SUCCESS);
        RegSetValueExW(key.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    }

    Lines Log() const {
        Lines lines;
        const std::string bytes = testsupport::ReadFileBytes(log_);
        size_t start = 0;
        for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
            lines.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                               bytes.begin() + static_cast<std::ptrdiff_t>(end));
        return lines;
    }
    Lines Events() const {
        Lines events;
        for (const std::wstring& line : Log())
            if (line.rfind(L"event ", 0) == 0)
                events.push_back(line.substr(6));
        return events;
    }
    bool Logged(const std::wstring& line) const {
        for (const std::wstring& at : Log())
            if (at == line)
                return true;
        return false;
    }

    // Starts the host with the plug-in, shown even though this machine has no pen, and opens the
    // pen page with a click on the function's action button.
    void OpenPage() {
        ASSERT_TRUE(
            testsupport::Start(child_, testsupport::BinFolder() + L"PanelHost.exe",
                               L"--all --log \"" + log_ + L"\" \"" + testsupport::BinFolder() + L"SPSetting.dll\""));
        ASSERT_TRUE(Poll([&] { return (host_ = FindWindowW(L"SnipPanelHost", nullptr)) && Logged(L"ready"); }));
        HWND action = GetDlgItem(host_, kIdAction);
        ASSERT_TRUE(Poll([&] { return IsWindowVisible(action); }));
        Click(action);
        ASSERT_TRUE(
            Poll([&] { return (clip_ = FindDescendant(host_, 1200)) && (paper_ = FindDescendant(host_, 1201)); }));
        ASSERT_TRUE(Poll([&] { return IsWindowVisible(clip_) && IsWindowVisible(paper_); }));
    }

    static bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

    std::wstring log_;
    testsupport::Child child_;
    HWND host_ = nullptr, clip_ = nullptr, paper_ = nullptr;
};

TEST_F(PluginInHost, ClicksWriteTheChoicesTheLauncherReadsAndReportThem) {
    SetValue(kClipValue, L"ON");  // as the launcher writes its defaults
    SetValue(kPaperValue, L"ON");
    OpenPage();
    EXPECT_TRUE(Checked(clip_));
    EXPECT_TRUE(Checked(paper_));

    struct Step {
        HWND box;
        const wchar_t* value;
        std::wstring stored;  // with its terminating NUL
        const wchar_t* event;
    } steps[] = {
        {clip_, kClipValue, std::wstring(L"Off", 4), L"Function SPSetting CloseSP"},
        {clip_, kClipValue, std::wstring(L"On", 3), L"Function SPSetting LaunchSP"},
        {paper_, kPaperValue, std::wstring(L"Off", 4), L"Function SPSetting CloseNote"},
        {paper_, kPaperValue, std::wstring(L"On", 3), L"Function SPSetting LaunchNote"},
    };
    Lines expected{L"Function SPSetting Details"};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << std::string(step.event, step.event + wcslen(step.event)));
        Click(step.box);
        expected.push_back(step.event);
        ASSERT_TRUE(Poll([&] { return Events().size() == expected.size(); }));
        DWORD type = 0;
        EXPECT_EQ(ReadRaw(step.value, &type), step.stored);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        const bool on = step.stored[1] == L'n';
        EXPECT_EQ(Checked(step.box), on);
        EXPECT_EQ(LauncherReads(step.value), on ? 1 : 0);
    }
    EXPECT_EQ(Events(), expected);
}

TEST_F(PluginInHost, TabOnTheLastBoxHandsTheFocusToTheHost) {
    SetValue(kClipValue, L"Off");
    SetValue(kPaperValue, L"Off");
    OpenPage();
    Click(paper_);  // the last tab stop
    ASSERT_TRUE(Poll([&] { return FocusOf(host_) == paper_; }));
    Xdo(L"key Tab");
    ASSERT_TRUE(Poll([&] { return Logged(L"message 0x468 wParam 0 lParam 0"); }));
    // The host moved the focus on; the page did not wrap round to its first box.
    EXPECT_TRUE(Poll([&] { return FocusOf(host_) == GetDlgItem(host_, kIdBack); }));
    EXPECT_NE(FocusOf(host_), clip_);
    // Tab on the first box stays inside the page (the dialog manager's own move).
    Click(clip_);
    ASSERT_TRUE(Poll([&] { return FocusOf(host_) == clip_; }));
    Xdo(L"key Tab");
    EXPECT_TRUE(Poll([&] { return FocusOf(host_) == paper_; }));
    int handOvers = 0;
    for (const std::wstring& line : Log())
        handOvers += line.rfind(L"message 0x468", 0) == 0;
    EXPECT_EQ(handOvers, 1);
}

TEST_F(PluginInHost, At120DpiAMissingKeyShowsOffAndTheFirstClickCreatesIt) {
    SetDpi(120);
    OpenPage();
    EXPECT_FALSE(Checked(clip_));
    EXPECT_FALSE(Checked(paper_));
    RECT first{}, second{};
    GetWindowRect(clip_, &first);
    GetWindowRect(paper_, &second);
    EXPECT_EQ(first.right - first.left, 575);
    EXPECT_EQ(first.bottom - first.top, 21);
    EXPECT_EQ(second.right - second.left, 575);
    EXPECT_EQ(second.bottom - second.top, 21);
    EXPECT_EQ(second.top - first.top, 30);
    EXPECT_EQ(second.left, first.left);

    Click(clip_);
    ASSERT_TRUE(Poll([&] { return Events().size() == 2; }));
    EXPECT_EQ(ReadRaw(kClipValue), std::wstring(L"On", 3));
    EXPECT_EQ(ReadRaw(kPaperValue), L"");  // the other value is left alone
    EXPECT_EQ(Events(), (Lines{L"Function SPSetting Details", L"Function SPSetting LaunchSP"}));
}

}  // namespace
