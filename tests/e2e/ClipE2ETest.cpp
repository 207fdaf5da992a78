// The clip as a person does it: Snipora resident, a known picture on the screen, real mouse and
// keyboard input through xdotool, and the screen read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Desktop.h"
#include "KnownScreen.h"
#include "ScreenPixels.h"
#include "TestSupport.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "snipora/core/Messages.h"

using testsupport::Child;

namespace {

using e2e::ClipWindow;
using e2e::IsMasked;
using e2e::Snipora;
using e2e::ToolWindow;
using e2e::Visible;
using e2e::WaitForClip;
using e2e::WaitForClipEnd;
using e2e::Xdo;

// Moves in small steps with the button held, as a hand would.
void DragPath(const std::vector<POINT>& path, int button = 1) {
    Xdo(L"mousemove " + std::to_wstring(path[0].x) + L" " + std::to_wstring(path[0].y));
    Xdo(L"mousedown " + std::to_wstring(button));
    for (size_t i = 1; i < path.size(); ++i) {
        Xdo(L"mousemove " + std::to_wstring(path[i].x) + L" " + std::to_wstring(path[i].y));
        Sleep(30);
    }
}

void Release(int button = 1) {
    Xdo(L"mouseup " + std::to_wstring(button));
}

// The whole screen as it is shown, 0xFFRRGGBB.
class ScreenPixels {
public:
    ScreenPixels()
        : pixels_(screenpixels::CaptureScreen(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)})) {}
    uint32_t at(int x, int y) const { return pixels_.at(x, y) | 0xFF000000u; }

private:
    screenpixels::Pixels pixels_;
};

// `upper` comes before `lower` in the z-order of the top-level windows.
bool IsAbove(HWND upper, HWND lower) {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == upper)
            return true;
        if (w == lower)
            return false;
    }
    return false;
}

// A plain window of one colour, as another program the user switches to.
class OtherProgramWindow {
public:
    explicit OtherProgramWindow(const RECT& rect) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = CreateSolidBrush(RGB(0, 200, 0));
        wc.lpszClassName = L"SnipE2eOtherProgram";
        RegisterClassW(&wc);
        hwnd_ =
            CreateWindowExW(0, wc.lpszClassName, L"Other program", WS_POPUP, rect.left, rect.top,
                            rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, wc.hInstance, nullptr);
        ShowWindow(hwnd_, SW_SHOWNORMAL);
        SetForegroundWindow(hwnd_);
        UpdateWindow(hwnd_);
    }
    ~OtherProgramWindow() { DestroyWindow(hwnd_); }
    OtherProgramWindow(const OtherProgramWindow&) = delete;
    OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;
    HWND hwnd() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};

class ClipE2E : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::FreshStart());
        screen_ = std::make_unique<KnownScreen>();
        ASSERT_TRUE(testsupport::Start(resident_, Snipora(), L""));
        ASSERT_TRUE(WaitForClip()) << "the first start begins a clip";
    }
    void TearDown() override {
        Release(1);
        Release(3);
        testsupport::RunAndWait(Snipora(), L"/HaltAll");
        resident_.Wait(10000);
        screen_.reset();
    }

    std::unique_ptr<KnownScreen> screen_;
    Child resident_;
};

TEST_F(ClipE2E, StartRequestShowsTheMaskedScreenAndTheToolWindowAtTheRightEdge) {
    ScreenPixels shown;
    for (POINT p : {POINT{10, 10}, POINT{400, 300}, POINT{700, 600}})
        EXPECT_TRUE(IsMasked(shown.at(p.x, p.y), KnownScreen::Expected(p.x, p.y))) << p.x << "," << p.y;
    RECT tool;
    ASSERT_TRUE(GetWindowRect(ToolWindow(), &tool));
    EXPECT_EQ(tool.right, GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(ClipE2E, DragShowsTheSelectionUnmaskedWithAnOutlineAndReleaseFinishesTheClip) {
    DragPath({{200, 150}, {260, 200}, {350, 300}, {500, 400}});
    ASSERT_TRUE(testsupport::WaitFor([] { return !Visible(ToolWindow()); }, 3000)) << "hidden during the drag";
    testsupport::Pause(300);
    ScreenPixels shown;
    EXPECT_EQ(shown.at(350, 275), KnownScreen::Expected(350, 275)) << "inside: the screen itself";
    EXPECT_EQ(shown.at(205, 155), KnownScreen::Expected(205, 155));
    EXPECT_TRUE(IsMasked(shown.at(600, 500), KnownScreen::Expected(600, 500))) << "outside: masked";
    EXPECT_TRUE(IsMasked(shown.at(150, 275), KnownScreen::Expected(150, 275)));
    const uint32_t edge = shown.at(350, 150);
    EXPECT_GE((edge >> 16) & 0xFF, 0xC0u) << "red outline";
    EXPECT_LE((edge >> 8) & 0xFF, 0x40u);
    Release();
    EXPECT_TRUE(WaitForClipEnd()) << "a usable selection finishes the clip";
}

TEST_F(ClipE2E, ReleaseWithoutMovementBringsTheToolWindowBack) {
    Xdo(L"mousemove 300 300 click 1");
    Sleep(500);
    EXPECT_TRUE(Visible(ClipWindow()));
    EXPECT_TRUE(testsupport::WaitFor([] { return Visible(ToolWindow()); }, 3000));
    ScreenPixels shown;
    EXPECT_TRUE(IsMasked(shown.at(300, 300), KnownScreen::Expected(300, 300)));
}

TEST_F(ClipE2E, RightButtonSelectsLikeTheLeft) {
    DragPath({{100, 100}, {200, 180}, {300, 260}}, 3);
    Release(3);
    EXPECT_TRUE(WaitForClipEnd());
}

TEST_F(ClipE2E, EscapeEndsTheClipAndTheNextRequestCapturesAfresh) {
    Xdo(L"key Escape");
    ASSERT_TRUE(WaitForClipEnd());
    EXPECT_FALSE(ToolWindow());
    EXPECT_EQ(resident_.Wait(0), static_cast<DWORD>(STILL_ACTIVE));

    // Something new on the screen: the next clip must show it.
    screen_->SetInverted(true);
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    ASSERT_TRUE(WaitForClip());
    ScreenPixels shown;
    for (POINT p : {POINT{100, 100}, POINT{300, 300}})
        EXPECT_TRUE(IsMasked(shown.at(p.x, p.y), KnownScreen::Expected(p.x, p.y, true))) << p.x << "," << p.y;
}

TEST_F(ClipE2E, NoClipStartsWhileAVideoProgramRuns) {
    Xdo(L"key Escape");
    ASSERT_TRUE(WaitForClipEnd());
    // A program whose name contains one of the video programs' names, running in this session.
    const std::wstring temp = testsupport::TempFolder();
    const std::wstring viewer = temp + L"DrenTV-viewer.exe";
    Child video;
    ASSERT_TRUE(
        testsupport::StartObserveChild(video, L"construct", L"SnipE2eVideoReady", temp + L"video-report.txt", viewer));

    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    EXPECT_FALSE(testsupport::WaitFor([] { return Visible(ClipWindow()); }, 3000)) << "no capture while it runs";

    video.Kill();
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    EXPECT_TRUE(WaitForClip());
    DeleteFileW(viewer.c_str());
}

TEST_F(ClipE2E, SecondRequestDuringAClipStartsOverWithANewCapture) {
    // The picture changes under the frozen screen: only a new capture can show it.
    screen_->SetInverted(true);
    {
        ScreenPixels before;
        ASSERT_TRUE(IsMasked(before.at(100, 100), KnownScreen::Expected(100, 100)));
    }
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    EXPECT_TRUE(testsupport::WaitFor(
        [] {
            ScreenPixels now;
            return IsMasked(now.at(100, 100), KnownScreen::Expected(100, 100, true));
        },
        30000));
    EXPECT_TRUE(WaitForClip());
}

TEST_F(ClipE2E, ChosenShapeIsStoredAndUsedByTheNextClip) {
    HWND tool = ToolWindow();
    HWND combo = FindWindowExW(tool, nullptr, L"ComboBox", nullptr);
    ASSERT_NE(combo, nullptr);
    RECT field;
    GetWindowRect(combo, &field);
    // Open the list and pick its second entry with the mouse.
    Xdo(L"mousemove " + std::to_wstring(field.left + 30) + L" " + std::to_wstring(field.top + 12) + L" click 1");
    ASSERT_TRUE(testsupport::WaitFor([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }, 3000));
    // The open list is a top-level window of its own; rectangles do not cross processes in the
    // list messages, so take its window rectangle and the entry height.
    HWND dropped = nullptr;
    for (HWND w = FindWindowExW(nullptr, nullptr, L"ComboLBox", nullptr); w;
         w = FindWindowExW(nullptr, w, L"ComboLBox", nullptr)) {
        if (IsWindowVisible(w))
            dropped = w;
    }
    ASSERT_NE(dropped, nullptr);
    RECT list{};
    ASSERT_TRUE(GetWindowRect(dropped, &list));
    const int itemHeight = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(itemHeight, 0);
    const int entryY = list.top + 1 + itemHeight + itemHeight / 2;
    Xdo(L"mousemove " + std::to_wstring((list.left + list.right) / 2) + L" " + std::to_wstring(entryY) + L" click 1");
    CRegistryMgr registry;
    DWORD shape = 99;
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return registry.GetDWORD(regnames::kStartup, regnames::kClipShape, shape) && shape == 1; }, 3000))
        << "ClipShape = " << shape;

    // An ellipse drag now leaves the corners of its rectangle masked.
    DragPath({{200, 200}, {300, 260}, {600, 500}});
    testsupport::Pause(300);
    {
        ScreenPixels shown;
        EXPECT_EQ(shown.at(400, 350), KnownScreen::Expected(400, 350));
        EXPECT_TRUE(IsMasked(shown.at(210, 210), KnownScreen::Expected(210, 210))) << "corner outside the ellipse";
    }
    Release();
    ASSERT_TRUE(WaitForClipEnd());

    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    ASSERT_TRUE(WaitForClip());
    HWND nextCombo = FindWindowExW(ToolWindow(), nullptr, L"ComboBox", nullptr);
    EXPECT_EQ(SendMessageW(nextCombo, CB_GETCURSEL, 0, 0), 1) << "the next clip starts with the ellipse";
}

// Another program changes the shape while the button is down: the drag in progress goes with
// the old shape, the release cuts nothing, and the next drag uses the new shape.
TEST_F(ClipE2E, ShapeChangeFromAnotherProgramDuringADragCutsNothing) {
    DragPath({{200, 150}, {260, 200}, {350, 300}});
    ASSERT_TRUE(testsupport::WaitFor([] { return !Visible(ToolWindow()); }, 3000)) << "the drag is under way";
    EXPECT_EQ(SendMessageW(ClipWindow(), WM_CLIP_SETSHAPE, 0, 1), 0);
    Xdo(L"mousemove 420 360");
    Sleep(50);
    Release();
    EXPECT_FALSE(testsupport::WaitFor([] { return !Visible(ClipWindow()); }, 1500)) << "a clip nobody drew";
    EXPECT_TRUE(testsupport::WaitFor([] { return Visible(ToolWindow()); }, 3000)) << "the drag is over";
    testsupport::Pause(300);
    {
        ScreenPixels shown;
        EXPECT_TRUE(IsMasked(shown.at(300, 250), KnownScreen::Expected(300, 250))) << "no selection left on the screen";
    }

    DragPath({{200, 200}, {300, 260}, {600, 500}});
    testsupport::Pause(300);
    {
        ScreenPixels shown;
        EXPECT_EQ(shown.at(400, 350), KnownScreen::Expected(400, 350));
        EXPECT_TRUE(IsMasked(shown.at(210, 210), KnownScreen::Expected(210, 210))) << "an ellipse: its corner masked";
    }
    Release();
    EXPECT_TRUE(WaitForClipEnd());
}

// The tool window stays right above the clip window and nowhere else: a program the user
// switches to covers it, and coming back to the clip brings it back above the clip window.
TEST_F(ClipE2E, ToolWindowStaysAboveTheClipWindowButNotAboveOtherPrograms) {
    const HWND clip = ClipWindow(), tool = ToolWindow();
    EXPECT_FALSE(GetWindowLongPtrW(tool, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(IsAbove(tool, clip));
    RECT toolRect{};
    ASSERT_TRUE(GetWindowRect(tool, &toolRect));
    const POINT toolCentre{(toolRect.left + toolRect.right) / 2, (toolRect.top + toolRect.bottom) / 2};
    {
        OtherProgramWindow other(RECT{toolRect.left - 100, toolRect.top - 50, toolRect.right, toolRect.bottom + 50});
        testsupport::Pause(500);
        EXPECT_TRUE(IsAbove(other.hwnd(), tool)) << "the tool window floats over the other program";
        EXPECT_TRUE(IsAbove(tool, clip));
        ScreenPixels shown;
        EXPECT_EQ(shown.at(toolCentre.x, toolCentre.y), 0xFF00C800u) << "the other program is what shows there";

        // Back to the clip: the user clicks on it where it shows (a click cuts nothing).
        Xdo(L"mousemove 300 300 click 1");
        testsupport::Pause(800);
        EXPECT_EQ(GetForegroundWindow(), clip);
        EXPECT_TRUE(IsAbove(clip, other.hwnd()));
        EXPECT_TRUE(IsAbove(tool, clip)) << "the tool window is buried under the clip window";
    }
    testsupport::Pause(300);
    EXPECT_TRUE(Visible(ToolWindow()));
    ScreenPixels shown;
    EXPECT_NE(shown.at(toolCentre.x, toolCentre.y), 0xFF00C800u);
    EXPECT_FALSE(IsMasked(shown.at(toolCentre.x, toolCentre.y), KnownScreen::Expected(toolCentre.x, toolCentre.y)))
        << "the tool window, not the masked screen, shows there";
}

}  // namespace
