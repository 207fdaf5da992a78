// The launcher's notice at 96 and 144 dpi, shown by a process of its own (the screen dpi is
// read when a process starts): layout from the string table scaled by the dpi, the control
// each kind shows, titles, and the keys that close it.
#include <gtest/gtest.h>

#include <string>

#include "CaseNames.h"
#include "TestSupport.h"
#include "framework/WindowSearch.h"

namespace {

constexpr wchar_t kNoticeProp[] = L"OrvoClip_WarningWindow";
constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

// The prefix's screen dpi for the processes started while the object lives.
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi) {
        RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
        DWORD size = sizeof(old_);
        had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) ==
               ERROR_SUCCESS;
        RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    }
    ~ScreenDpi() {
        if (had_)
            RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof(old_));
        else
            RegDeleteValueW(key_, L"LogPixels");
        RegCloseKey(key_);
    }

private:
    HKEY key_ = nullptr;
    DWORD old_ = 96;
    bool had_ = false;
};

// A child's rectangle in its dialog's client coordinates.
RECT ClientRectOf(HWND dialog, int id) {
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring Title(HWND hwnd) {
    wchar_t text[128] = {};
    GetWindowTextW(hwnd, text, 128);
    return text;
}

struct NoticeCase {
    int kind;
    DWORD dpi;
    int clientWidth, clientHeight;  // the layout string's size, scaled
    RECT text;                      // the message control, scaled
    const wchar_t* title;
};

class LauncherNotice : public testing::TestWithParam<NoticeCase> {};

TEST_P(LauncherNotice, LaysOutItsKindAtTheScreenDpi) {
    const NoticeCase c = GetParam();
    ScreenDpi dpi(c.dpi);
    testsupport::Child host;
    ASSERT_TRUE(testsupport::Start(host, testsupport::TestFolder() + L"launcher_notice_host.exe",
                                   std::to_wstring(c.kind)));
    HWND notice = nullptr;
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return (notice = winsearch::FindTopLevelWindowWithProp(kNoticeProp)) && IsWindowVisible(notice); },
        15000));
    const auto scale = [&](int v) { return MulDiv(v, static_cast<int>(c.dpi), 96); };

    RECT client{};
    GetClientRect(notice, &client);
    EXPECT_EQ(client.right, c.clientWidth);
    EXPECT_EQ(client.bottom, c.clientHeight);
    RECT window{};
    GetWindowRect(notice, &window);
    EXPECT_NEAR((window.left + window.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1) << "centred";
    EXPECT_NEAR((window.top + window.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1) << "centred";
    EXPECT_EQ(Title(notice), c.title);

    const RECT icon = ClientRectOf(notice, 2004);
    EXPECT_EQ(icon.left, scale(22));
    EXPECT_EQ(icon.top, scale(22));
    const RECT ok = ClientRectOf(notice, 2001);
    EXPECT_EQ(ok.left, c.clientWidth - scale(102));
    EXPECT_EQ(ok.top, c.clientHeight - scale(33));
    EXPECT_EQ(ok.right - ok.left, scale(90));
    EXPECT_EQ(ok.bottom - ok.top, scale(23));
    EXPECT_EQ(Title(GetDlgItem(notice, 2001)), L"OK");

    const bool link = c.kind != 3;
    const int shown = link ? 2002 : 2003;
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(notice, shown)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(notice, link ? 2003 : 2002)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(notice, link ? 2003 : 2002)));
    const RECT text = ClientRectOf(notice, shown);
    EXPECT_EQ(text.left, c.text.left);
    EXPECT_EQ(text.top, c.text.top);
    EXPECT_EQ(text.right, c.text.right);
    EXPECT_EQ(text.bottom, c.text.bottom);
    EXPECT_EQ(Title(GetDlgItem(notice, shown)).find(L"<a ") != std::wstring::npos, link);

    // Escape goes through the dialog's keyboard handling and closes it (cancel).
    PostMessageW(notice, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(host.Wait(10000), static_cast<DWORD>(IDCANCEL));
}

// The string table's layouts: kinds 1 and 2 "0,0,420,150" with the link at "70,24,330,72",
// kind 3 "0,0,400,140" with the text at "70,24,310,60".
INSTANTIATE_TEST_SUITE_P(Kinds,
                         LauncherNotice,
                         testing::Values(NoticeCase{1, 96, 420, 150, {70, 24, 400, 96}, L"Orvo Paper"},
                                         NoticeCase{2, 96, 420, 150, {70, 24, 400, 96}, L"Orvo Clip"},
                                         NoticeCase{3, 96, 400, 140, {70, 24, 380, 84}, L"Orvo Clip"},
                                         NoticeCase{1, 144, 630, 225, {105, 36, 600, 144}, L"Orvo Paper"},
                                         NoticeCase{3, 144, 600, 210, {105, 36, 570, 126}, L"Orvo Clip"}),
                         testsupport::CaseNumber());

TEST(LauncherNoticeKeys, EnterPressesOk) {
    testsupport::Child host;
    ASSERT_TRUE(testsupport::Start(host, testsupport::TestFolder() + L"launcher_notice_host.exe", L"2"));
    HWND notice = nullptr;
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return (notice = winsearch::FindTopLevelWindowWithProp(kNoticeProp)) && IsWindowVisible(notice); },
        15000));
    // The focus is on OK: Enter through the dialog manager presses it.
    PostMessageW(GetDlgItem(notice, 2001), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(host.Wait(10000), static_cast<DWORD>(IDOK));
}

}  // namespace
