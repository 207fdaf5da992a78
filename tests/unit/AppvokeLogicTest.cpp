// Appvoke's window-free part: which switch asks for what, and the Orvo Clip argument string as
// the store app reads it (tag, length, page information, picture).
#include <gtest/gtest.h>

#include <string>

#include "appvoke/logic/AppvokeSwitches.h"
#include "appvoke/logic/ClipArgument.h"

namespace {

using appvoke::Request;

TEST(AppvokeSwitches, LastSlashElseLastMinusComparedWholeInAnyCase) {
    const struct {
        const wchar_t* args;
        Request expected;
    } cases[] = {
        {L"/ExecuteClip", Request::Clip},
        {L"/executeclip", Request::Clip},
        {L"/EXECUTENOTE", Request::Note},
        {L"/ExecuteNote", Request::Note},
        {L"/ExecuteClip /ExecuteNote", Request::Note},  // the last slash starts the switch
        {L"/ExecuteNote /ExecuteClip", Request::Clip},
        {L"-ExecuteClip", Request::None},   // switches begin with "/"
        {L"/ExecuteClip ", Request::None},  // compared whole
        {L"/ExecuteClipboard", Request::None},
        {L"/Execute", Request::None},
        {L"ExecuteClip", Request::None},
        {L"", Request::None},
        {L"/", Request::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(appvoke::ParseRequest(c.args), c.expected) << testing::PrintToString(c.args);
}

// The store app's reading of the argument, written apart from the builder: the tag, the
// length, exactly that many characters of information, the rest is the picture.
struct Parsed {
    bool ok = false;
    std::wstring information, picture;
};
Parsed ParseArgument(const std::wstring& argument) {
    Parsed parsed;
    const std::wstring tag = L"B60EED08-342E-461D-8520-C4A76A327254;";
    if (argument.compare(0, tag.size(), tag) != 0)
        return parsed;
    size_t at = tag.size();
    size_t length = 0;
    const size_t digitsStart = at;
    while (at < argument.size() && argument[at] >= L'0' && argument[at] <= L'9')
        length = length * 10 + static_cast<size_t>(argument[at++] - L'0');
    if (at == digitsStart || (argument[digitsStart] == L'0' && at - digitsStart > 1) || at >= argument.size() ||
        argument[at] != L';' || argument.size() - at - 1 < length)
        return parsed;
    parsed.information = argument.substr(at + 1, length);
    parsed.picture = argument.substr(at + 1 + length);
    parsed.ok = true;
    return parsed;
}

appvoke::BrowserPage Page(long left, long top, long width, long height, std::wstring_view address) {
    appvoke::BrowserPage page;
    page.left = left;
    page.top = top;
    page.width = width;
    page.height = height;
    page.address = address;
    return page;
}

TEST(ClipArgument, DefaultInformationThenThePictureDirectly) {
    const std::wstring picture = L"iVBORw0KGgo=";
    EXPECT_EQ(appvoke::ClipArgument(appvoke::PageInformation(std::nullopt), picture),
              L"B60EED08-342E-461D-8520-C4A76A327254;13;0;0;0;0;null;iVBORw0KGgo=");
    // A missing capture: the argument ends with the information.
    EXPECT_EQ(appvoke::ClipArgument(appvoke::PageInformation(std::nullopt), L""),
              L"B60EED08-342E-461D-8520-C4A76A327254;13;0;0;0;0;null;");
}

TEST(ClipArgument, BrowserPageRectangleAndHttpAddressCountedByTheLength) {
    const std::wstring address = L"http://example.test/a;b?c=1;d=2";
    const std::wstring argument =
        appvoke::ClipArgument(appvoke::PageInformation(Page(100, 50, 800, 600, address)), L"QUJD");
    EXPECT_EQ(argument, L"B60EED08-342E-461D-8520-C4A76A327254;46;100;50;800;600;" + address + L"QUJD");
    const Parsed parsed = ParseArgument(argument);
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.information, L"100;50;800;600;" + address);
    EXPECT_EQ(parsed.picture, L"QUJD");
}

TEST(ClipArgument, PageInformationTable) {
    const std::wstring longest = L"https://x.test/" + std::wstring(appvoke::kMaxAddressChars - 15, L'a');
    const struct {
        appvoke::BrowserPage page;
        std::wstring information;
    } cases[] = {
        {Page(100, 50, 800, 600, L"file:///C:/page.htm"), L"100;50;800;600;"},  // ends at the fourth ";"
        {Page(0, 0, 1366, 768, L"https://example.test/"), L"0;0;1366;768;https://example.test/"},
        {Page(-8, -8, 1382, 744, L"http:"), L"-8;-8;1382;744;http:"},  // a maximised window's frame
        {Page(1, 2, 3, 4, L"about:blank"), L"1;2;3;4;"},
        {Page(1, 2, 3, 4, L"HTTP://EXAMPLE.TEST/"), L"1;2;3;4;"},  // begins with "http" as written
        {Page(1, 2, 3, 4, L"htt"), L"1;2;3;4;"},
        // Any characters pass unchanged: the length field delimits them, not a separator.
        {Page(5, 6, 7, 8, L"http://b\u00fccher.test/\u00e4;\"q\"\r\n|%00"),
         L"5;6;7;8;http://b\u00fccher.test/\u00e4;\"q\"\r\n|%00"},
        {Page(1, 2, 3, 4, longest), L"1;2;3;4;" + longest},
        {Page(1, 2, 3, 4, longest + L"a"), L"1;2;3;4;"},  // beyond any address bar: left out
    };
    for (const auto& c : cases) {
        const std::wstring information = appvoke::PageInformation(c.page);
        EXPECT_EQ(information, c.information) << testing::PrintToString(std::wstring(c.page.address).substr(0, 40));
        const Parsed parsed = ParseArgument(appvoke::ClipArgument(information, L"AAAA"));
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.information, c.information);
        EXPECT_EQ(parsed.picture, L"AAAA");
    }
}

TEST(ClipArgument, PictureUpToTheLimitGoesIn) {
    EXPECT_TRUE(appvoke::PictureFits(0));
    EXPECT_TRUE(appvoke::PictureFits(appvoke::kMaxPictureBytes));
    EXPECT_FALSE(appvoke::PictureFits(appvoke::kMaxPictureBytes + 1));
    EXPECT_FALSE(appvoke::PictureFits(~0ull));
}

}  // namespace
