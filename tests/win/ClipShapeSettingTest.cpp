/*
 * Checks how the clip shape setting is read from and stored in the registry, comparing what the
 * setting functions return with the raw number a separate registry object finds.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "snipora/core/ClipShapeSetting.h"

namespace {

class ClipShapeSettingTest : public testing::Test {
protected:
    void SetUp() override { testsupport::DeleteRegistryTree(regnames::kRoot); }
    void TearDown() override { testsupport::DeleteRegistryTree(regnames::kRoot); }

    DWORD Stored() {
        // A start value no test expects, so a failed read can't pass for the 0 of a rectangle.
        DWORD value = 0xDEAD;
        EXPECT_TRUE(registry.GetDWORD(regnames::kStartup, regnames::kClipShape, value));
        return value;
    }
    CRegistryMgr registry;
};

TEST_F(ClipShapeSettingTest, MissingValueReadsAsRectangleAndIsCreated) {
    // This read must come first: SetUp removed the tree, so the 0 checked next can only come from
    // it.
    EXPECT_EQ(ReadClipShape(), ClipShape::Rectangle);
    EXPECT_EQ(Stored(), 0u);
}

TEST_F(ClipShapeSettingTest, EveryShapeRoundTrips) {
    for (ClipShape shape : {ClipShape::Rectangle, ClipShape::Ellipse, ClipShape::FreeForm, ClipShape::Edge}) {
        StoreClipShape(shape);
        EXPECT_EQ(Stored(), static_cast<DWORD>(ClipShapeValue(shape)));
        EXPECT_EQ(ReadClipShape(), shape);
    }
}

TEST_F(ClipShapeSettingTest, UnknownValueReadsAsRectangleAndIsWrittenBack) {
    for (DWORD unknown : {4u, 7u, 0xFFFFFFFFu}) {
        ASSERT_TRUE(registry.CreateKey(regnames::kStartup));
        ASSERT_TRUE(registry.SetDWORD(regnames::kStartup, regnames::kClipShape, unknown));
        EXPECT_EQ(ReadClipShape(), ClipShape::Rectangle) << unknown;
        // The read itself replaces the number: 7, for example, is 0 afterwards.
        EXPECT_EQ(Stored(), 0u) << unknown;
    }
}

}  // namespace
