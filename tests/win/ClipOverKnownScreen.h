#pragma once
// Base of the tests of the clip manager and what it feeds: the known picture on the screen, a
// clip manager with the screen captured and its mask overlay built, and no registry tree of
// Snipora's before or after a case.
#include <memory>

#include "KnownScreen.h"
#include "TestSupport.h"
#include "common/RegistryNames.h"
#include "framework/GdiScopes.h"
#include "snipora/capture/ClipMgr.h"

class ClipOverKnownScreen : public testsupport::GdiplusSuite {
protected:
    void SetUp() override {
        testsupport::DeleteRegistryTree(regnames::kRoot);
        screen_ = std::make_unique<KnownScreen>();
        ASSERT_TRUE(clip_.Prepare());
        WindowDc dc(screen_->hwnd());
        clip_.BuildOverlay(dc.get());
    }
    void TearDown() override {
        clip_.Reset();
        screen_.reset();
        testsupport::DeleteRegistryTree(regnames::kRoot);
    }

    std::unique_ptr<KnownScreen> screen_;
    CClipMgr clip_;
};
