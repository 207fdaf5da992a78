// Another process (this test) sends and posts messages to the real tool window, shown by
// tool_window_host: a foreign CB_ADDSTRING into the owner-drawn shape list, owner-draw and
// notification messages with pointers that mean nothing there, and a second WM_INITDIALOG. The
// host must live on, its list keep its three entries and the tool window stay bound to its object.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "framework/WindowSearch.h"
#include "snipora/res/resource.h"

namespace {

// An address that is nothing in the host.
constexpr LPARAM kForeignPointer = 0x1234;

struct ListSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindDropDownList(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<ListSearch*>(lParam);
    wchar_t className[32] = {};
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process == search->process && GetClassNameW(hwnd, className, 32) && wcscmp(className, L"ComboLBox") == 0) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

class ForeignMessages : public testing::Test {
protected:
    void SetUp() override {
        testsupport::DeleteRegistryTree(regnames::kStartup);
        ASSERT_TRUE(testsupport::Start(host_, testsupport::TestFolder() + L"tool_window_host.exe", L""));
        ASSERT_TRUE(testsupport::WaitFor(
            [&] { return (tool_ = winsearch::FindTopLevelWindowWithProp(L"Snipora_ToolWindow")) != nullptr; }, 10000));
        target_ = winsearch::FindTopLevelWindowWithProp(L"ToolHost_Target");
        list_ = GetDlgItem(tool_, IDC_TOOL_SHAPES);
        ASSERT_NE(list_, nullptr);
        ASSERT_TRUE(testsupport::WaitFor([&] { return GetPropW(target_, L"ToolHost_Shape") != nullptr; }, 5000));
    }
    void TearDown() override {
        PostMessageW(tool_, WM_KEYDOWN, VK_ESCAPE, 0);
        host_.Wait(5000);
        testsupport::DeleteRegistryTree(regnames::kStartup);
    }

    bool HostAlive() { return host_.Wait(0) == STILL_ACTIVE && IsWindow(tool_); }
    // Opens and closes the list so that every entry is drawn, then lets the host settle.
    void DrawEveryEntry() {
        SendMessageW(list_, CB_SHOWDROPDOWN, TRUE, 0);
        testsupport::Pause(300);
        SendMessageW(list_, CB_SHOWDROPDOWN, FALSE, 0);
        InvalidateRect(list_, nullptr, TRUE);
        testsupport::Pause(200);
    }
    // Chooses an entry as the list's own notification would, and reads what reached the target.
    LPARAM ChooseShape(int index) {
        SendMessageW(list_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(tool_, WM_COMMAND, MAKEWPARAM(IDC_TOOL_SHAPES, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list_));
        testsupport::Pause(100);
        return reinterpret_cast<LPARAM>(GetPropW(target_, L"ToolHost_Shape")) - 1;
    }

    testsupport::Child host_;
    HWND tool_ = nullptr;
    HWND target_ = nullptr;
    HWND list_ = nullptr;
};

TEST_F(ForeignMessages, ShapeListRefusesEntriesItDidNotInsertItself) {
    ASSERT_EQ(SendMessageW(list_, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(list_, CB_ADDSTRING, 0, kForeignPointer), CB_ERR);
    EXPECT_EQ(SendMessageW(list_, CB_INSERTSTRING, 0, kForeignPointer), CB_ERR);
    EXPECT_EQ(SendMessageW(list_, CB_SETITEMDATA, 1, kForeignPointer), CB_ERR);
    EXPECT_EQ(SendMessageW(list_, CB_GETCOUNT, 0, 0), 3);
    EXPECT_NE(SendMessageW(list_, CB_GETITEMDATA, 1, 0), kForeignPointer);
    DrawEveryEntry();
    ASSERT_TRUE(HostAlive());

    // An entry put into the open list's own window still gets in; it is drawn without text.
    SendMessageW(list_, CB_SHOWDROPDOWN, TRUE, 0);
    testsupport::Pause(200);
    ListSearch search{GetProcessId(host_.pi.hProcess), nullptr};
    EnumWindows(FindDropDownList, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
        SendMessageW(search.found, LB_ADDSTRING, 0, kForeignPointer);
        InvalidateRect(search.found, nullptr, TRUE);
    }
    testsupport::Pause(300);
    SendMessageW(list_, CB_SHOWDROPDOWN, FALSE, 0);
    testsupport::Pause(200);
    EXPECT_TRUE(HostAlive());
    EXPECT_EQ(ChooseShape(1), 1) << "the list still works";
}

TEST_F(ForeignMessages, OwnerDrawNotifyAndCommandMessagesFromAnotherProcessAreHarmless) {
    // Sent: the system copies a DRAWITEMSTRUCT across processes, but its item data is ours.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = IDC_TOOL_SHAPES;
    item.itemID = 0;
    item.hwndItem = list_;
    item.itemData = static_cast<ULONG_PTR>(kForeignPointer);
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(tool_, WM_DRAWITEM, IDC_TOOL_SHAPES, reinterpret_cast<LPARAM>(&item), SMTO_BLOCK, 2000,
                        &answer);
    NMHDR header{list_, IDC_TOOL_SHAPES, 0};
    SendMessageTimeoutW(tool_, WM_NOTIFY, IDC_TOOL_SHAPES, reinterpret_cast<LPARAM>(&header), SMTO_BLOCK, 2000,
                        &answer);
    // Posted: whatever the pointer is, it is an address in this process.
    for (const UINT msg : {WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM, WM_COMPAREITEM}) {
        PostMessageW(tool_, msg, IDC_TOOL_SHAPES, 0);
        PostMessageW(tool_, msg, IDC_TOOL_SHAPES, kForeignPointer);
        PostMessageW(tool_, msg, IDC_TOOL_SHAPES, reinterpret_cast<LPARAM>(&item));
    }
    // A command naming a window of this process whose "SnipwerkControlObject" property points nowhere.
    HWND decoy = CreateWindowW(L"STATIC", L"decoy", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetPropW(decoy, L"SnipwerkControlObject", reinterpret_cast<HANDLE>(kForeignPointer));
    SendMessageTimeoutW(tool_, WM_COMMAND, MAKEWPARAM(IDC_TOOL_SHAPES, CBN_DROPDOWN), reinterpret_cast<LPARAM>(decoy),
                        SMTO_BLOCK, 2000, &answer);
    // And the same property put on the host's own list.
    SetPropW(list_, L"SnipwerkControlObject", reinterpret_cast<HANDLE>(kForeignPointer));
    DrawEveryEntry();
    RemovePropW(list_, L"SnipwerkControlObject");
    DestroyWindow(decoy);
    testsupport::Pause(300);
    EXPECT_TRUE(HostAlive());
    EXPECT_EQ(ChooseShape(2), 2);
}

TEST_F(ForeignMessages, SecondInitDialogLeavesTheToolWindowBoundToItsObject) {
    DWORD_PTR answer = 0;
    for (const LPARAM lParam : {LPARAM{0}, kForeignPointer}) {
        SendMessageTimeoutW(tool_, WM_INITDIALOG, 0, lParam, SMTO_BLOCK, 2000, &answer);
        PostMessageW(tool_, WM_INITDIALOG, 0, lParam);
    }
    testsupport::Pause(300);
    ASSERT_TRUE(HostAlive());
    EXPECT_EQ(ChooseShape(1), 1) << "the tool window's object still handles its list";
    EXPECT_EQ(ChooseShape(0), 0);
}

}  // namespace
