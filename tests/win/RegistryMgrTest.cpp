/*
 * Checks CRegistryMgr by writing values through it and reading them back, covering strings,
 * DWORDs, on/off switches and the Ensure calls that fall back to a default. The fixture clears the
 * tree at regnames::kRoot around each test, so a test has to create a key itself before a plain
 * Set call can succeed. The Ensure calls are the exception, since they create what is missing.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"

namespace {

// Must lie under regnames::kRoot: WritesNeverCreateKeys expects this key to be absent at its
// start, and only the fixture's cleanup removes what other tests put there.
constexpr wchar_t kTestKey[] = L"Software\\Dren Corporation\\Snipora\\RegistryTest";

class RegistryMgrTest : public testing::Test {
protected:
    // Clearing before the test as well as after it covers keys left by a run that ended before
    // TearDown.
    void SetUp() override { testsupport::DeleteRegistryTree(regnames::kRoot); }
    void TearDown() override { testsupport::DeleteRegistryTree(regnames::kRoot); }
    CRegistryMgr registry;
};

TEST_F(RegistryMgrTest, StringsRoundTripIncludingEmptyText) {
    ASSERT_TRUE(registry.CreateKey(kTestKey));
    for (const wchar_t* text : {L"", L"ON", L"Grüße ✓", L"MetaMoJi.NoteAnytimeforOrvo_ds5gg0e5eywhc!App"}) {
        ASSERT_TRUE(registry.SetString(kTestKey, L"Value", text));
        EXPECT_EQ(registry.GetString(kTestKey, L"Value"), text);
    }
}

TEST_F(RegistryMgrTest, GetStringOfMissingOrOverlongValueIsEmpty) {
    EXPECT_EQ(registry.GetString(kTestKey, L"Value"), L"");
    ASSERT_TRUE(registry.CreateKey(kTestKey));
    EXPECT_EQ(registry.GetString(kTestKey, L"Missing"), L"");
    // 129 characters must come back whole. For the 400 below, either an empty result or exactly
    // the first 129 characters passes, but a cut at another length fails.
    const std::wstring fits(129, L'a');
    ASSERT_TRUE(registry.SetString(kTestKey, L"Fits", fits.c_str()));
    EXPECT_EQ(registry.GetString(kTestKey, L"Fits"), fits);
    const std::wstring tooLong(400, L'b');
    ASSERT_TRUE(registry.SetString(kTestKey, L"Long", tooLong.c_str()));
    const std::wstring read = registry.GetString(kTestKey, L"Long");
    EXPECT_TRUE(read.empty() || read == std::wstring(129, L'b'));
}

// GetOnOff takes no key, so the texts are stored under regnames::kStartup, where it looks. Case is
// ignored but the whole text must match: "oN" gives 1, while "ON " with its trailing space gives
// -1, the same as a missing value.
TEST_F(RegistryMgrTest, OnOffTable) {
    ASSERT_TRUE(registry.CreateKey(regnames::kStartup));
    EXPECT_EQ(registry.GetOnOff(L"Switch"), -1);  // missing value
    const struct {
        const wchar_t* text;
        int expected;
    } cases[] = {{L"ON", 1},  {L"on", 1},   {L"oN", 1},   {L"OFF", 0},  {L"off", 0},
                 {L"oFf", 0}, {L"", -1},    {L"YES", -1}, {L"ON ", -1}, {L"1", -1}};
    for (const auto& c : cases) {
        ASSERT_TRUE(registry.SetString(regnames::kStartup, L"Switch", c.text));
        // The rows share this one check, so the printed text tells which row failed.
        EXPECT_EQ(registry.GetOnOff(L"Switch"), c.expected) << testing::PrintToString(c.text);
    }
}

TEST_F(RegistryMgrTest, WritesNeverCreateKeys) {
    EXPECT_FALSE(registry.SetDWORD(kTestKey, L"Number", 7));
    EXPECT_FALSE(registry.SetString(kTestKey, L"Text", L"x"));
    EXPECT_FALSE(registry.KeyExists(kTestKey));
    ASSERT_TRUE(registry.CreateKey(kTestKey));
    EXPECT_TRUE(registry.KeyExists(kTestKey));
    EXPECT_TRUE(registry.SetDWORD(kTestKey, L"Number", 0xA0FFFFFF));
    DWORD value = 0;
    EXPECT_TRUE(registry.GetDWORD(kTestKey, L"Number", value));
    EXPECT_EQ(value, 0xA0FFFFFFu);
    // The key exists by now, so the failure comes from the missing value alone.
    EXPECT_FALSE(registry.GetDWORD(kTestKey, L"Other", value));
}

TEST_F(RegistryMgrTest, EnsureDefaultWritesMissingValuesAndKeepsStoredOnes) {
    // Missing key: created, default written and used.
    EXPECT_EQ(registry.EnsureDWORD(regnames::kColor, regnames::kMaskAlpha, 160), 160u);
    DWORD stored = 0;
    ASSERT_TRUE(registry.GetDWORD(regnames::kColor, regnames::kMaskAlpha, stored));
    EXPECT_EQ(stored, 160u);
    // Key present, value missing: written.
    EXPECT_EQ(registry.EnsureDWORD(regnames::kColor, regnames::kGridAlpha, 96), 96u);
    ASSERT_TRUE(registry.GetDWORD(regnames::kColor, regnames::kGridAlpha, stored));
    EXPECT_EQ(stored, 96u);
    // A stored value wins.
    ASSERT_TRUE(registry.SetDWORD(regnames::kColor, regnames::kMaskAlpha, 44));
    // The default of 160 is passed again, yet the stored 44 is returned.
    EXPECT_EQ(registry.EnsureDWORD(regnames::kColor, regnames::kMaskAlpha, 160), 44u);

    // Switches: an unreadable text is replaced by the default.
    EXPECT_EQ(registry.EnsureOnOff(regnames::kFn, true), 1);
    EXPECT_EQ(registry.GetString(regnames::kStartup, regnames::kFn), L"ON");
    ASSERT_TRUE(registry.SetString(regnames::kStartup, regnames::kFn, L"maybe"));
    EXPECT_EQ(registry.EnsureOnOff(regnames::kFn, true), 1);
    EXPECT_EQ(registry.GetString(regnames::kStartup, regnames::kFn), L"ON");
    ASSERT_TRUE(registry.SetString(regnames::kStartup, regnames::kFn, L"off"));
    // Lower-case "off" is a readable switch, so it beats the default of true, unlike "maybe"
    // above.
    EXPECT_EQ(registry.EnsureOnOff(regnames::kFn, true), 0);

    EXPECT_EQ(registry.EnsureString(regnames::kHybird, regnames::kFParam, L"1"), L"1");
    // Reading the value back proves that the default was stored and not merely returned.
    EXPECT_EQ(registry.GetString(regnames::kHybird, regnames::kFParam), L"1");
}

}  // namespace
