// The full-screen clip window in this process, on the known picture, driven by the start
// requests other programs send it.
#include <gtest/gtest.h>

#include <memory>

#include "GdiHandleHog.h"
#include "KnownScreen.h"
#include "TestSupport.h"
#include "common/RegistryNames.h"
#include "framework/GdiplusSession.h"
#include "snipora/capture/ClipMgr.h"
#include "snipora/capture/SnipwerkDlg.h"
#include "snipora/core/Messages.h"

namespace {

class ClipWindow : public testsupport::GdiplusSuite {
protected:
    void SetUp() override {
        testsupport::DeleteRegistryTree(regnames::kRoot);
        screen_ = std::make_unique<KnownScreen>();
        window_.SetClipMgr(&clip_);
        window_.SetAutoStart(false);  // waiting, hidden, for a start request
        ASSERT_TRUE(window_.Create(nullptr));
        testsupport::Pause(100);
    }
    void TearDown() override {
        window_.Reset();
        window_.Destroy();
        clip_.Reset();
        screen_.reset();
        testsupport::Pause(100);
        testsupport::DeleteRegistryTree(regnames::kRoot);
    }
    void Launch() { SendMessageW(window_.hwnd(), WM_CLIP_LAUNCH, kClipLaunchWParam, kClipLaunchLParam); }

    std::unique_ptr<KnownScreen> screen_;
    CClipMgr clip_;
    CSnipwerkDlg window_;  // after the clip manager it points to
};

// A process out of GDI handles cannot copy the screen or make the clip's images: a start
// request then leaves the window hidden, zero-sized and without the focus, for every number of
// free handles below what a clip needs; the first request that can start the clip shows it
// over the whole screen.
TEST_F(ClipWindow, StartRequestThatCannotCaptureLeavesTheWindowHiddenAndWaiting) {
    ASSERT_FALSE(IsWindowVisible(window_.hwnd()));
    SetForegroundWindow(screen_->hwnd());
    testsupport::Pause(100);
    HWND desktop = GetDesktopWindow();
    ReleaseDC(desktop, GetDC(desktop));
    auto hog = std::make_unique<GdiHandleHog>();
    int free = 0;
    for (; free <= 60; ++free) {
        SCOPED_TRACE(free);
        Launch();
        if (IsWindowVisible(window_.hwnd()))
            break;
        RECT rect{};
        GetWindowRect(window_.hwnd(), &rect);
        EXPECT_TRUE(IsRectEmpty(&rect)) << "zero-sized while it waits";
        EXPECT_NE(GetForegroundWindow(), window_.hwnd());
        EXPECT_NE(GetActiveWindow(), window_.hwnd());
        EXPECT_FALSE(window_.Captured());
        EXPECT_EQ(clip_.Screenshot(), nullptr);
        hog->GiveBack();
    }
    hog.reset();
    ASSERT_TRUE(IsWindowVisible(window_.hwnd())) << "no clip with " << free << " free handles";
    EXPECT_TRUE(window_.Captured());
    RECT rect{};
    GetWindowRect(window_.hwnd(), &rect);
    EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rect.bottom - rect.top, GetSystemMetrics(SM_CYSCREEN));
}

}  // namespace
