/*
 * Drives Snipora's tool window through real pointer clicks, hand-made messages and registry
 * values, and checks what it shows, stores and sends. CShapeTarget takes the place of the clip
 * window and records the shapes and close requests that reach it. The ToolWindow fixture builds
 * both windows inside the test process, while ToolWindowDpi starts a separate host program per dpi
 * and reads its results from window properties. Both kinds of test compare captured pixels with
 * the button images, and both need messages pumped before a result can be read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ScreenPixels.h"
#include "TestSupport.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "framework/GdiplusSession.h"
#include "framework/Resources.h"
#include "framework/UniqueHandle.h"
#include "framework/Window.h"
#include "framework/WindowSearch.h"
#include "snipora/core/Messages.h"
#include "snipora/capture/ToolWnd.h"
#include "snipora/res/ImageIds.h"
#include "snipora/res/resource.h"

using namespace screenpixels;

namespace {

// Stands in for the clip window: records what the tool window tells it.
class CShapeTarget : public CWindowBase {
public:
    // Kept in order of arrival, so comparing with a one-element vector also proves that a shape
    // was sent exactly once.
    std::vector<LPARAM> shapes;
    int closeRequests = 0;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_CLIP_SETSHAPE) {
            EXPECT_EQ(wParam, 0u);
            shapes.push_back(lParam);
            return 0;
        }
        if (msg == WM_CLOSE) {
            ++closeRequests;
            return 0;
        }
        return CWindowBase::HandleMessage(msg, wParam, lParam);
    }
};

DWORD StoredShape() {
    // Lies outside the shapes 0 to 3, so a read that leaves it untouched cannot pass for a stored
    // shape.
    DWORD value = 0xDEAD;
    CRegistryMgr().GetDWORD(regnames::kStartup, regnames::kClipShape, value);
    return value;
}

void StoreShape(DWORD shape) {
    CRegistryMgr registry;
    // SetUp deletes the whole key, so it has to exist again before a value can be written.
    registry.CreateKey(regnames::kStartup);
    registry.SetDWORD(regnames::kStartup, regnames::kClipShape, shape);
}

POINT Centre(const RECT& rect) {
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Clicks through the X server at a screen position, so the click goes to whatever window lies
// there, as with a real mouse. The messages arrive in this thread's queue, and nothing reacts
// until Pump has run.
void Click(POINT at) {
    MovePointer(at.x, at.y);
    RunHost(L"/usr/bin/xdotool click 1");
    Pump(300);
}

class ToolWindow : public testsupport::GdiplusSuite {
protected:
    void SetUp() override {
        testsupport::DeleteRegistryTree(regnames::kStartup);
        // Parks the pointer at the left, away from the tool window at the right edge, so no button
        // starts with its hover look.
        MovePointer(10, 700);
        ASSERT_TRUE(target_.Create(L"SniporaToolTestTarget", WS_EX_TOOLWINDOW, WS_POPUP, L"target", 0, 0, 1, 1,
                                   nullptr));
    }
    void TearDown() override {
        // The tool window keeps the target's handle and may send to it, so it goes first.
        tool_.reset();
        target_.Destroy();
        Pump(100);
    }
    void Open() {
        tool_ = std::make_unique<CToolWnd>();
        // Has to come before Create, because the stored shape is sent while the window opens.
        tool_->SetTarget(target_.hwnd());
        ASSERT_TRUE(tool_->Create(target_.hwnd()));
        Pump(200);
    }
    HWND Item(int id) const { return GetDlgItem(tool_->hwnd(), id); }
    int ListSelection() const { return static_cast<int>(SendMessageW(Item(IDC_TOOL_SHAPES), CB_GETCURSEL, 0, 0)); }
    int EdgeSet() const {
        // The cast is unchecked and relies on the Edge control being a CNormalButton. The result
        // is 1 while Edge is on and 0 while it is off; -1 means that no control object was found,
        // which matches neither.
        auto* edge = static_cast<CNormalButton*>(CControlBase::FromHandle(Item(IDC_TOOL_EDGE)));
        return edge ? edge->CurrentSet() : -1;
    }
    std::wstring Description() const {
        wchar_t text[256] = {};
        GetDlgItemTextW(tool_->hwnd(), IDC_TOOL_DESCRIPTION, text, 256);
        return text;
    }

    CShapeTarget target_;
    std::unique_ptr<CToolWnd> tool_;
};

TEST_F(ToolWindow, OpensWithTheStoredShapeAndTellsTheTarget) {
    struct Case {
        const char* name;
        DWORD stored;  // 0xFFFF: no value
        LPARAM sent;
        int listSelection;
        int edgeSet;
        UINT description;
    };
    // Edge is a button and not a list entry, so shape 3 leaves the list on its first entry and
    // shows only in the button's set. The other shapes are their own list index.
    const Case cases[] = {
        {"missing", 0xFFFF, 0, 0, 0, IDS_TOOL_DESCRIBE_RECTANGLE},
        {"ellipse", 1, 1, 1, 0, IDS_TOOL_DESCRIBE_ELLIPSE},
        {"free form", 2, 2, 2, 0, IDS_TOOL_DESCRIBE_FREE_FORM},
        {"edge", 3, 3, 0, 1, IDS_TOOL_DESCRIBE_EDGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in each round, because opening the window writes the shape and the "missing" case
        // would not be missing otherwise.
        testsupport::DeleteRegistryTree(regnames::kStartup);
        if (c.stored != 0xFFFF)
            StoreShape(c.stored);
        target_.shapes.clear();
        Open();
        EXPECT_EQ(target_.shapes, std::vector<LPARAM>{c.sent});
        EXPECT_EQ(ListSelection(), c.listSelection);
        EXPECT_EQ(EdgeSet(), c.edgeSet);
        EXPECT_EQ(Description(), res::LoadStr(c.description));
        EXPECT_EQ(StoredShape(), c.stored == 0xFFFF ? 0u : c.stored) << "a missing value is written";
        tool_.reset();
    }
}

TEST_F(ToolWindow, StandsAtTheRightEdgeAndCarriesItsProperty) {
    Open();
    RECT window{};
    GetWindowRect(tool_->hwnd(), &window);
    EXPECT_EQ(window.right, GetSystemMetrics(SM_CXSCREEN));
    // Loaded at 96 of 96 dpi, so the rectangle is unscaled and the test expects to run at 96 dpi.
    // Its top is used as a screen position, but left and right only give the width, since the
    // window is placed against the right screen edge.
    const RECT layout = res::LoadLayoutRect(IDS_LAYOUT_TOOL_WINDOW, 96, 96);
    EXPECT_EQ(window.top, layout.top);
    RECT client{};
    GetClientRect(tool_->hwnd(), &client);
    EXPECT_EQ(client.right, layout.right - layout.left);
    EXPECT_EQ(client.bottom, layout.bottom - layout.top);
    // The property is how the window can be found without its handle, as the dpi test below does
    // from another process. It must be gone once the window is destroyed.
    EXPECT_EQ(winsearch::FindTopLevelWindowWithProp(L"Snipora_ToolWindow"), tool_->hwnd());

    tool_->Destroy();
    EXPECT_EQ(winsearch::FindTopLevelWindowWithProp(L"Snipora_ToolWindow"), nullptr);
}

TEST_F(ToolWindow, ChoosingEllipseWhileEdgeIsOnReleasesEdge) {
    StoreShape(3);
    Open();
    ASSERT_EQ(EdgeSet(), 1);
    // Drops the Edge shape sent on opening, so only the choice made below is compared.
    target_.shapes.clear();

    // Open the list and pick its second entry, as a person does.
    HWND list = Item(IDC_TOOL_SHAPES);
    RECT field{};
    GetWindowRect(list, &field);
    Click(POINT{field.left + 30, field.top + 12});
    ASSERT_TRUE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    // The dropped list is a window of its own, and this call gives its handle.
    ASSERT_TRUE(GetComboBoxInfo(list, &info));
    RECT entry{};
    // Entry 1 is the second one, the ellipse. The rectangle comes in the list window's client
    // coordinates.
    ASSERT_NE(SendMessageW(info.hwndList, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&entry)), LB_ERR);
    // Converts to screen coordinates, which the pointer needs. The RECT is passed as two points,
    // its top left and bottom right corners.
    MapWindowPoints(info.hwndList, nullptr, reinterpret_cast<POINT*>(&entry), 2);
    Click(Centre(entry));

    // One message only: releasing Edge must not send a shape of its own.
    EXPECT_EQ(target_.shapes, std::vector<LPARAM>{1});
    EXPECT_EQ(StoredShape(), 1u);
    EXPECT_EQ(ListSelection(), 1);
    EXPECT_EQ(EdgeSet(), 0);
    EXPECT_EQ(Description(), res::LoadStr(IDS_TOOL_DESCRIBE_ELLIPSE));
}

TEST_F(ToolWindow, ClickingEdgeTurnsItOnSendsAndStoresIt) {
    Open();
    target_.shapes.clear();
    HWND edge = Item(IDC_TOOL_EDGE);
    RECT button{};
    GetWindowRect(edge, &button);
    Click(Centre(button));
    MovePointer(10, 700);  // no hover look

    EXPECT_EQ(target_.shapes, std::vector<LPARAM>{3});
    EXPECT_EQ(StoredShape(), 3u);
    EXPECT_EQ(EdgeSet(), 1);
    EXPECT_EQ(Description(), res::LoadStr(IDS_TOOL_DESCRIBE_EDGE));

    // The button shows the pressed plate although the pointer is gone: compare its icon part
    // (left of the caption) with the pressed and the normal image.
    const Pixels shown = CaptureClient(edge);
    const int iconPart = 30;
    auto iconDifference = [&](UINT id) {
        // Draws the image at the size of the button as captured, so both can be compared pixel by
        // pixel.
        const Pixels reference = Reference(id, shown.width, shown.height, RGB(0xEE, 0xEE, 0xEE));
        Pixels part{iconPart, shown.height, {}};
        // Copies the left 30 columns row by row, the order in which a Pixels of that width is
        // read.
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < iconPart; ++x)
                part.data.push_back(reference.at(x, y));
        return Difference(shown, 0, 0, part);
    };
    EXPECT_LE(iconDifference(IDP_EDGE_PRESSED_100), 2);
    // The second comparison gives the first its worth: it shows that the two images differ enough
    // in this part to be told apart.
    EXPECT_GT(iconDifference(IDP_EDGE_NORMAL_100), 10);
}

// The clip window builds its tool window again for every clip, and the pointer may rest where
// the Edge button was. The hover look of the new button must still end when the pointer
// leaves it.
TEST_F(ToolWindow, EdgeHoverEndsWhenThePointerLeavesAButtonBuiltAgainUnderIt) {
    Open();
    RECT button{};
    GetWindowRect(Item(IDC_TOOL_EDGE), &button);
    const POINT centre = Centre(button);
    // Looks the button up on each use, because the window is built twice and a pointer kept from
    // the first time would be stale.
    auto edge = [&] { return static_cast<CNormalButton*>(CControlBase::FromHandle(Item(IDC_TOOL_EDGE))); };
    MovePointer(centre.x, centre.y);
    ASSERT_TRUE(testsupport::WaitFor([&] { return edge() && edge()->IsHover(); }, 3000));

    // The same CToolWnd object is destroyed and created again, not replaced, so any hover state
    // kept in the object would carry over to the new button.
    tool_->Destroy();
    Pump(100);
    ASSERT_TRUE(tool_->Create(target_.hwnd()));
    Pump(300);
    // A small real movement, so the new button is told of the pointer and can take on the hover
    // look that must end later.
    MovePointer(centre.x + 4, centre.y + 1);  // over the new button
    Pump(300);
    MovePointer(10, 700);  // and away
    EXPECT_TRUE(testsupport::WaitFor([&] { return edge() && !edge()->IsHover(); }, 3000)) << "the hover look sticks";
    Pump(200);

    // The button shows its normal plate again: compare its icon part, left of the caption.
    const Pixels shown = CaptureClient(Item(IDC_TOOL_EDGE));
    const int iconPart = 30;
    auto iconDifference = [&](UINT id) {
        const Pixels reference = Reference(id, shown.width, shown.height, RGB(0xEE, 0xEE, 0xEE));
        Pixels part{iconPart, shown.height, {}};
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < iconPart; ++x)
                part.data.push_back(reference.at(x, y));
        return Difference(shown, 0, 0, part);
    };
    EXPECT_LE(iconDifference(IDP_EDGE_NORMAL_100), 2);
}

TEST_F(ToolWindow, KeysAreSwallowedAndEscapeClosesTheTarget) {
    Open();
    HWND list = Item(IDC_TOOL_SHAPES);
    for (WPARAM key : {VK_TAB, VK_RETURN, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) {
        // Passed straight to PreTranslateMessage as a message loop would do. True means that the
        // message is used up and must be neither translated nor dispatched.
        MSG msg{list, WM_KEYDOWN, key, 0, 0, {}};
        EXPECT_TRUE(tool_->PreTranslateMessage(msg)) << key;
    }
    MSG other{list, WM_KEYDOWN, 'A', 0, 0, {}};
    EXPECT_FALSE(tool_->PreTranslateMessage(other));
    EXPECT_EQ(target_.closeRequests, 0);

    MSG escape{list, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    // The close request may arrive through the queue, hence the Pump before counting.
    EXPECT_TRUE(tool_->PreTranslateMessage(escape));
    Pump(100);
    EXPECT_EQ(target_.closeRequests, 1);

    // Closing the tool window itself also asks the target to close, but here the tool window goes
    // away too, whereas Escape leaves it open.
    SendMessageW(tool_->hwnd(), WM_CLOSE, 0, 0);
    Pump(100);
    EXPECT_EQ(target_.closeRequests, 2);
    EXPECT_FALSE(tool_->IsOpen());
}

TEST_F(ToolWindow, SettingsRequestOpensTheSettingsDialogOnlyWhenNoneIsOpen) {
    struct Case {
        const char* name;
        bool flagExists;
        DWORD flag;
        int opened;
    };
    for (const Case& c : {Case{"no flag", false, 0, 1}, Case{"flag 0", true, 0, 1}, Case{"flag 1", true, 1, 0}}) {
        SCOPED_TRACE(c.name);
        UniqueKernelHandle section;
        if (c.flagExists) {
            // A named section backed by the paging file, holding one DWORD. The name exists only
            // while a handle to it is open, so this one is held for the whole round and released
            // at its end, and the next case starts without the flag.
            section.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD),
                                             L"SP_SETTING"));
            ASSERT_TRUE(section);
            // The view can be unmapped at the end of the block: the value stays in the section as
            // long as the handle is open.
            UniqueHandle<MappedViewTraits> view(MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, sizeof(DWORD)));
            ASSERT_TRUE(view);
            *static_cast<DWORD*>(view.get()) = c.flag;
        }
        Open();
        int opened = 0;
        HWND parent = nullptr;
        tool_->SetSettingsOpener([&](HWND p) {
            ++opened;
            parent = p;
        });
        char payload[] = "ignored";
        COPYDATASTRUCT data{7, sizeof(payload), payload};
        // SendMessageW returns only after the window has handled the request, so the counter can
        // be read without pumping.
        SendMessageW(tool_->hwnd(), WM_COPYDATA, reinterpret_cast<WPARAM>(target_.hwnd()),
                     reinterpret_cast<LPARAM>(&data));
        EXPECT_EQ(opened, c.opened);
        if (opened) {
            EXPECT_EQ(parent, tool_->hwnd());
        }
        tool_.reset();
    }
}

TEST_F(ToolWindow, AboutEntryOfTheSystemMenuOpensTheAboutDialog) {
    Open();
    int opened = 0;
    tool_->SetAboutOpener([&](HWND) { ++opened; });
    // FALSE returns the window's own copy of the menu, the one its additions were made to.
    HMENU menu = GetSystemMenu(tool_->hwnd(), FALSE);
    ASSERT_TRUE(menu);
    wchar_t text[64] = {};
    GetMenuStringW(menu, 2, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), res::LoadStr(IDS_ABOUT_MENU));
    // Windows uses the low four bits of a WM_SYSCOMMAND value for itself, so the entry's id must
    // have them clear, as 16 (0x10) has.
    EXPECT_EQ(GetMenuItemID(menu, 2), 16u);
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));

    // 16 | 3 is 19, and masking the low four bits off gives 16 again.
    SendMessageW(tool_->hwnd(), WM_SYSCOMMAND, 16 | 0x3, 0);  // the low four bits do not count
    EXPECT_EQ(opened, 1);
}

// The screen dpi is read when a process starts: each case starts the tool window in a process
// of its own after setting the dpi, and keeps a screenshot in the system's temporary folder.
class ToolWindowDpi : public testing::TestWithParam<int> {
protected:
    // The value lives in the user's registry and outlasts the process, so it must be put back for
    // programs started later.
    void TearDown() override { SetDpi(96); }
    static void SetDpi(DWORD dpi) {
        UniqueRegKey key;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_SET_VALUE, key.put()),
                  ERROR_SUCCESS);
        RegSetValueExW(key.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    }
};

TEST_P(ToolWindowDpi, UsesTheImagesAndLayoutOfItsDpi) {
    const int dpi = GetParam();
    testsupport::DeleteRegistryTree(regnames::kStartup);
    StoreShape(3);  // the Edge button shows its pressed plate
    // Must come before the host starts, since a process that is already running keeps the dpi it
    // read.
    SetDpi(static_cast<DWORD>(dpi));
    MovePointer(10, 700);

    testsupport::Child host;
    ASSERT_TRUE(testsupport::Start(host, testsupport::TestFolder() + L"tool_window_host.exe", L""));
    HWND tool = nullptr;
    ASSERT_TRUE(testsupport::WaitFor([&] { return (tool = winsearch::FindTopLevelWindowWithProp(L"Snipora_ToolWindow")); },
                                     10000));
    HWND target = winsearch::FindTopLevelWindowWithProp(L"ToolHost_Target");
    ASSERT_TRUE(testsupport::WaitFor([&] { return GetPropW(target, L"ToolHost_Shape") != nullptr; }, 5000));
    // The host stores the shape plus one, because GetPropW returns null for a missing property and
    // shape 0 would look the same. Edge, shape 3, therefore arrives as 4.
    EXPECT_EQ(reinterpret_cast<LPARAM>(GetPropW(target, L"ToolHost_Shape")), 3 + 1);
    Pump(500);

    RECT window{}, client{}, edge{};
    GetWindowRect(tool, &window);
    GetClientRect(tool, &client);
    GetClientRect(GetDlgItem(tool, IDC_TOOL_EDGE), &edge);
    EXPECT_EQ(window.right, GetSystemMetrics(SM_CXSCREEN));
    // At 120 dpi 284 becomes 355, 260 becomes 325, and 38 gives 47.5, which MulDiv rounds to 48.
    EXPECT_EQ(client.right, MulDiv(284, dpi, 96));
    EXPECT_EQ(edge.right, MulDiv(260, dpi, 96));
    EXPECT_EQ(edge.bottom, MulDiv(38, dpi, 96));

    // The Edge button's icon part matches the pressed image of this dpi's step, drawn at the
    // button's size, and not that of another step.
    const int step = ImageStep(dpi);
    const Pixels shown = CaptureClient(GetDlgItem(tool, IDC_TOOL_EDGE));
    auto iconDifference = [&](int imageStep) {
        // Every step's image is drawn at the same button size, so a difference comes from the
        // artwork and not from the dimensions.
        const Pixels reference =
            Reference(EdgeButtonImages(imageStep).pressed, shown.width, shown.height, RGB(0xEE, 0xEE, 0xEE));
        const int iconPart = MulDiv(30, dpi, 96);
        Pixels part{iconPart, shown.height, {}};
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < iconPart; ++x)
                part.data.push_back(reference.at(x, y));
        return Difference(shown, 0, 0, part);
    };
    EXPECT_LE(iconDifference(step), 2);
    for (int other = 0; other < 3; ++other) {
        if (other != step) {
            EXPECT_GT(iconDifference(other), 8) << "step " << other;
        }
    }

    // Crops the screenshot to the window with a margin of 20 pixels on each side, hence 40 more in
    // width and height.
    RunHost(L"/usr/bin/import -window root -crop " + std::to_wstring(window.right - window.left + 40) + L"x" +
            std::to_wstring(window.bottom - window.top + 40) + L"+" + std::to_wstring(window.left - 20) + L"+" +
            std::to_wstring(window.top - 20) + L" /tmp/snipora-tool-window-" + std::to_wstring(dpi) + L".png");

    // Escape asks the clip window to close, once, and leaves the tool window for the clip
    // window to destroy.
    PostMessageW(tool, WM_KEYDOWN, VK_ESCAPE, 0);
    // Escape was posted and not sent, because only a queued message passes through the host's loop
    // and its PreTranslateMessage.
    EXPECT_TRUE(testsupport::WaitFor([&] { return GetPropW(target, L"ToolHost_Closes") != nullptr; }, 5000));
    // Leaves time for a second close request to arrive, so the count of exactly 1 means something.
    Pump(300);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropW(target, L"ToolHost_Closes")), 1);
    EXPECT_TRUE(IsWindow(tool) && IsWindowVisible(tool)) << "the tool window closed itself";
    // GetMessageW returns 0 for WM_QUIT and ends the host's loop; the wParam of 0 becomes its exit
    // code, which Wait checks.
    PostThreadMessageW(host.pi.dwThreadId, WM_QUIT, 0, 0);
    EXPECT_EQ(host.Wait(10000), 0u);
}

INSTANTIATE_TEST_SUITE_P(Dpi, ToolWindowDpi, testing::Values(96, 120, 144));

}  // namespace
