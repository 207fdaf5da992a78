// The version file read as the About dialog reads it, from real files.
#include <gtest/gtest.h>

#include <string>

#include "../support/CaseNames.h"
#include "TestSupport.h"
#include "common/RegistryMgr.h"
#include "framework/UniqueHandle.h"
#include "framework/WindowSearch.h"
#include "snipora/dialogs/VersionFile.h"

namespace {

// Checks the version file reader against files written to the temp folder, exact DWORD reads
// against a scratch registry key under HKEY_CURRENT_USER, and the About window against the
// LogPixels setting. The file and dpi suites take their inputs and expected results from value
// tables. The dpi test changes a real per-user desktop setting, starts a separate host process and
// measures its window from outside. Each fixture's TearDown undoes its change even when an ASSERT
// ends the test body early.
std::wstring TempPath(const wchar_t* name) {
    return testsupport::TempFolder() + name;
}

struct FileCase {
    std::string bytes;
    // First line of the file without its line end.
    std::wstring current;
    // Value of Version under [InstallationInfo], or empty when the section is absent.
    std::wstring installed;
};

class VersionFileTest : public testing::TestWithParam<FileCase> {
protected:
    void TearDown() override { DeleteFileW(path_.c_str()); }
    std::wstring path_ = TempPath(L"snip-version-test.txt");
};

TEST_P(VersionFileTest, ReadsTheFirstLineAndTheInstalledVersion) {
    ASSERT_TRUE(testsupport::WriteFileBytes(path_, GetParam().bytes));
    EXPECT_EQ(versionfile::ReadCurrentVersion(path_), GetParam().current);
    EXPECT_EQ(versionfile::ReadInstalledVersion(path_), GetParam().installed);
}

// The 300 nines must come back as 99, so an overlong first line is cut rather than rejected. The
// expected wide characters in the last case equal the byte values, which holds for code page 1252
// but not for 1251, where 0xFF is U+044F.
INSTANTIATE_TEST_SUITE_P(
    Files, VersionFileTest,
    testing::Values(FileCase{"1.4.2\r\n[InstallationInfo]\r\nVersion=1.4.2.7\r\n", L"1.4.2", L"1.4.2.7"},
                    FileCase{"2.0", L"2.0", L""},  // no line end, no section
                    FileCase{std::string(300, '9') + "\r\n", std::wstring(99, L'9'), L""},
                    FileCase{"", L"", L""},
                    // Bytes above 0x7F: each becomes one character of the ANSI code page.
                    FileCase{"v\x81\xFE\xFF", std::wstring(L"v") + L"\x81\xFE\xFF", L""}),
    testsupport::CaseNumber());

TEST(VersionFile, AMissingFileGivesEmptyTexts) {
    const std::wstring missing = TempPath(L"snip-no-such-version.txt");
    // A leftover file of this name would make the reads below succeed.
    DeleteFileW(missing.c_str());
    EXPECT_EQ(versionfile::ReadCurrentVersion(missing), L"");
    EXPECT_EQ(versionfile::ReadInstalledVersion(missing), L"");
    EXPECT_EQ(versionfile::ReadCurrentVersion(L""), L"");
}

TEST(VersionFile, PathIsUnderTheProgramFilesFolder) {
    wchar_t expected[MAX_PATH] = {};
    ExpandEnvironmentStringsW(L"%ProgramFiles%", expected, MAX_PATH);
    EXPECT_EQ(versionfile::Path(), std::wstring(expected) + L"\\Dren\\Snipora\\Version.txt");
}

TEST(RegistryExactDword, OnlyAFourByteDwordIsANumber) {
    const wchar_t* key = L"Software\\SnipwerkTest\\Exact";
    // The loop below creates even the value named Missing, so leftovers from an interrupted run
    // would break the first check on it.
    testsupport::DeleteRegistryTree(L"Software\\SnipwerkTest");
    CRegistryMgr registry;
    ASSERT_TRUE(registry.CreateKey(key));
    UniqueRegKey open;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, open.put()), ERROR_SUCCESS);
    const DWORD number = 0x12345678;
    RegSetValueExW(open.get(), L"Dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    // Right size, wrong type: the same four bytes as Dword.
    RegSetValueExW(open.get(), L"Binary4", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&number), 4);
    // Right type, wrong size: only two bytes are stored.
    RegSetValueExW(open.get(), L"Short", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 2);
    // The letter and its terminator take two bytes each, so the text has the size of a DWORD and
    // only its type can rule it out.
    RegSetValueExW(open.get(), L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"a"), 4);
    open.reset();
    DWORD out = 0;
    EXPECT_TRUE(registry.GetExactDWORD(key, L"Dword", out));
    EXPECT_EQ(out, number);
    for (const wchar_t* wrong : {L"Binary4", L"Short", L"Text", L"Missing"}) {
        // A failed read must leave the output alone, and the 7 would reveal a write.
        out = 7;
        EXPECT_FALSE(registry.GetExactDWORD(key, wrong, out)) << wrong;
        EXPECT_EQ(out, 7u) << wrong;
        // The ensure-default read writes the default back as a REG_DWORD.
        EXPECT_EQ(registry.EnsureExactDWORD(key, wrong, 0xA0FFFFFF), 0xA0FFFFFFu) << wrong;
        // Reading again proves the default was stored, replacing the wrong type or size, and not
        // merely returned.
        EXPECT_TRUE(registry.GetExactDWORD(key, wrong, out)) << wrong;
        EXPECT_EQ(out, 0xA0FFFFFFu) << wrong;
    }
    testsupport::DeleteRegistryTree(L"Software\\SnipwerkTest");
}

// The About dialog on its own (dialog_host), at each screen dpi: the window and its icon scale.
struct AboutDpiCase {
    DWORD dpi;
    // Pixels as GetWindowRect reports them, so width and height include the window frame.
    int width, height, icon;
};

class AboutDialogDpi : public testing::TestWithParam<AboutDpiCase> {
protected:
    void TearDown() override { SetDpi(96); }
    static void SetDpi(DWORD dpi) {
        UniqueRegKey key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS)
            RegSetValueExW(key.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    }
};

TEST_P(AboutDialogDpi, WindowAndIconFollowTheDpi) {
    const AboutDpiCase& c = GetParam();
    // Written before the host starts, so that the new process finds this dpi.
    SetDpi(c.dpi);
    testsupport::Child host;
    ASSERT_TRUE(testsupport::Start(host, testsupport::TestFolder() + L"dialog_host.exe", L"about"));
    HWND about = nullptr;
    // The lambda also keeps the handle in about for the measurements below.
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return (about = winsearch::FindTopLevelWindowWithProp(L"Snipora_VersionWindow")) && IsWindowVisible(about); },
        15000));
    SetDpi(96);
    RECT rect{}, icon{};
    GetWindowRect(about, &rect);
    GetWindowRect(GetDlgItem(about, 1086), &icon);
    EXPECT_EQ(rect.right - rect.left, c.width);
    EXPECT_EQ(rect.bottom - rect.top, c.height);
    EXPECT_EQ(icon.right - icon.left, c.icon);
    // Posted rather than sent, so the test does not block on the other process; the wait below
    // then checks that the exit code is IDCANCEL.
    PostMessageW(about, WM_CLOSE, 0, 0);
    EXPECT_EQ(host.Wait(10000), static_cast<DWORD>(IDCANCEL)) << "closed from outside";
}

// Window sizes scale by dpi / 96 and round: at 144, 177 * 1.5 = 265.5 gives 266. The icon does not
// follow that at 120, where 48 * 1.25 would be 60 but 64 is expected.
INSTANTIATE_TEST_SUITE_P(Dpi, AboutDialogDpi,
                         testing::Values(AboutDpiCase{96, 400, 177, 48}, AboutDpiCase{120, 500, 221, 64},
                                         AboutDpiCase{144, 600, 266, 72}),
                         testsupport::CaseNumber());

}  // namespace
