/*
 * Tests command line reading in its three steps: skipping the program name, cutting out the switch
 * token, and matching that token to a Snipora switch. The token runs to the end of the text,
 * blanks included, and is compared whole without regard to case. That is why trailing text spoils
 * a match.
 */
#include <gtest/gtest.h>

#include "base/CommandLine.h"
#include "snipora/logic/SniporaSwitches.h"

namespace {

// The search runs from the end and knows nothing of quotes, so a slash inside a quoted path also
// starts a token.
TEST(CommandLine, SwitchTokenIsTextFromLastSlashElseLastMinus) {
    const struct {
        const wchar_t* args;
        const wchar_t* token;
    } cases[] = {
        {L"", L""},
        {L"plain words", L""},
        {L"/Install", L"/Install"},
        {L"-Install", L"-Install"},
        {L"a-b /Halt", L"/Halt"},                   // a slash wins over a later minus
        {L"/x -y", L"/x -y"},
        {L"\"C:/some dir/file\" /LaunchSP", L"/LaunchSP"},
        {L"\"C:/some dir/file\"", L"/file\""},      // slash inside an earlier argument
        {L"/Halt ", L"/Halt "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(cmdline::ExtractSwitch(c.args)), c.token) << "args: " << testing::PrintToString(c.args);
}

// None means that no token was found, Unknown that there was one but it matched nothing:
// "C:/temp/file.txt" yields "/file.txt" and so Unknown, as does a lone "/".
TEST(CommandLine, SniporaSwitchTable) {
    const struct {
        const wchar_t* args;
        SniporaSwitch expected;
    } cases[] = {
        {L"", SniporaSwitch::None},
        {L"hello world", SniporaSwitch::None},
        {L"/Install", SniporaSwitch::Install},
        {L"/install", SniporaSwitch::Install},
        {L"/UnInstall", SniporaSwitch::UnInstall},
        {L"/UNINSTALL", SniporaSwitch::UnInstall},
        {L"/Setting", SniporaSwitch::Setting},
        {L"/halt", SniporaSwitch::Halt},
        {L"/HALT", SniporaSwitch::Halt},
        {L"/HaltAll", SniporaSwitch::HaltAll},  // not taken for "/Halt"
        {L"/haltall", SniporaSwitch::HaltAll},
        {L"/TaskBarButton", SniporaSwitch::TaskBarButton},
        {L"/LaunchSP", SniporaSwitch::LaunchSP},
        {L"first second /LaunchSP", SniporaSwitch::LaunchSP},
        {L"/TaskStartup", SniporaSwitch::TaskStartup},
        {L"-Install", SniporaSwitch::Unknown},         // a minus never matches
        {L"/Install now", SniporaSwitch::Unknown},     // trailing text
        {L"/Install ", SniporaSwitch::Unknown},        // trailing blank
        {L"/Halt /Install", SniporaSwitch::Install},   // only the last switch counts
        {L"C:/temp/file.txt", SniporaSwitch::Unknown}, // slash in an argument, no switch at the end
        {L"/", SniporaSwitch::Unknown},
        {L"/Hal", SniporaSwitch::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSniporaSwitch(c.args), c.expected) << "args: " << testing::PrintToString(c.args);
}

// Inside quotes a blank does not end the name, and blanks after the name are skipped as well. With
// no closing quote the whole text counts as the name, leaving an empty string.
TEST(CommandLine, ProgramNameIsSkippedQuotedOrNot) {
    EXPECT_EQ(std::wstring(cmdline::SkipProgramName(L"\"C:\\Program Files\\S.exe\"  /Halt")), L"/Halt");
    EXPECT_EQ(std::wstring(cmdline::SkipProgramName(L"S.exe /Halt")), L"/Halt");
    EXPECT_EQ(std::wstring(cmdline::SkipProgramName(L"S.exe")), L"");
    EXPECT_EQ(std::wstring(cmdline::SkipProgramName(L"\"unterminated")), L"");
}

}  // namespace
