// Appvoke, end to end: the unchanged program, started as the launcher's starter starts it, with
// the activation manager stood in for by the recording server of tests/fakes and the browser by
// browser_standin placed at the browser's path in the test prefix. What the store app would
// receive is read back from the server's log: the app id, the argument and the options.
#include <gtest/gtest.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeServers.h"
#include "KnownScreen.h"
#include "TestImages.h"
#include "TestSupport.h"
#include "common/StoreApps.h"
#include "common/TempClipFiles.h"
#include "framework/UniqueHandle.h"

using testsupport::Child;

namespace {

using Calls = std::vector<std::wstring>;
constexpr wchar_t kTag[] = L"B60EED08-342E-461D-8520-C4A76A327254";
constexpr wchar_t kDefaultInformation[] = L"0;0;0;0;null;";
constexpr wchar_t kFrameClass[] = L"SnipwerkBrowserFrame";

std::wstring Appvoke() {
    return testsupport::BinFolder() + L"Appvoke.exe";
}

std::wstring CutPng() {
    return tempclip::FilePath(L"Cut.png");
}

using testsupport::DecodeBase64;

// The size of the PNG `bytes` and how many of its pixels differ from the known picture
// (-1 when it cannot be read).
int MismatchesWithKnownScreen(const std::string& bytes, SIZE* size) {
    const testimages::Image image = testimages::DecodeImage(bytes);
    *size = SIZE{image.w, image.h};
    if (image.px.empty())
        return -1;
    int mismatches = 0;
    for (int y = 0; y < image.h; ++y)
        for (int x = 0; x < image.w; ++x)
            mismatches += image.at(x, y) != KnownScreen::Expected(x, y);
    return mismatches;
}

std::wstring Expand(const wchar_t* text) {
    wchar_t path[MAX_PATH]{};
    ExpandEnvironmentStringsW(text, path, MAX_PATH);
    return path;
}

// The browser stand-in at the browser's path for the object's life; whatever was there before
// (Wine's own placeholder) comes back afterwards.
class BrowserAtItsPath {
public:
    BrowserAtItsPath()
        : path_(Expand(L"%ProgramFiles%\\Internet Explorer\\iexplore.exe")), kept_(path_ + L".snipwerk") {
        if (testsupport::FileExists(kept_))  // a run that ended without putting it back
            MoveFileExW(kept_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
        CreateDirectoryW(path_.substr(0, path_.find_last_of(L'\\')).c_str(), nullptr);
        hadOne_ = MoveFileExW(path_.c_str(), kept_.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
        copied_ =
            CopyFileW((testsupport::TestFolder() + L"browser_standin.exe").c_str(), path_.c_str(), FALSE) != FALSE;
    }
    ~BrowserAtItsPath() {
        DeleteFileW(path_.c_str());
        if (hadOne_)
            MoveFileExW(kept_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    BrowserAtItsPath(const BrowserAtItsPath&) = delete;
    BrowserAtItsPath& operator=(const BrowserAtItsPath&) = delete;
    bool ok() const { return copied_; }
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_, kept_;
    bool hadOne_ = false, copied_ = false;
};

class AppvokeE2E : public testing::Test {
protected:
    void SetUp() override {
        setvbuf(stdout, nullptr, _IONBF, 0);
        DeleteFileW(CutPng().c_str());
        DeleteFileW(browserLog_.c_str());
        SetEnvironmentVariableW(L"SNIP_BROWSER_LOG", browserLog_.c_str());
    }
    void TearDown() override {
        StopBrowser();
        browserAtItsPath_.reset();  // after the stand-in ended: its file can go
        SetEnvironmentVariableW(L"SNIP_BROWSER_LOG", nullptr);
        DeleteFileW(browserLog_.c_str());
        DeleteFileW(CutPng().c_str());
    }

    // The stand-in at the browser's path until the test ends; that path.
    std::wstring PlaceBrowser() {
        browserAtItsPath_ = std::make_unique<BrowserAtItsPath>();
        EXPECT_TRUE(browserAtItsPath_->ok());
        return browserAtItsPath_->path();
    }

    // Starts the stand-in from `exe` with the content window at (100, 50), 800 x 600, and
    // waits until its window is in front.
    void StartBrowser(const std::wstring& exe, const std::wstring& mode, const std::wstring& address) {
        StopBrowser();
        browser_ = std::make_unique<Child>();
        ASSERT_TRUE(testsupport::Start(*browser_, exe, L"100 50 800 600 " + mode + L" " + address));
        HWND frame = nullptr;
        ASSERT_TRUE(testsupport::WaitFor(
            [&] {
                frame = FindWindowW(kFrameClass, nullptr);
                return frame && IsWindowVisible(frame) && GetForegroundWindow() == frame;
            },
            15000))
            << "the stand-in's window did not come to the front";
    }
    // Ends the stand-in (a hung one too) and forgets what it logged.
    void StopBrowser() {
        browser_.reset();
        DeleteFileW(browserLog_.c_str());
    }
    std::string BrowserLog() const { return testsupport::ReadFileBytes(browserLog_); }

    // Runs Appvoke and checks that it ends by itself, with 0.
    void Run(const std::wstring& args) {
        const DWORD start = GetTickCount();
        EXPECT_EQ(testsupport::RunAndWait(Appvoke(), args, 30000), 0u) << "Appvoke " << testing::PrintToString(args);
        lastRunMs_ = GetTickCount() - start;
    }

    // The argument of the only activation of `appId` (AO_NONE), made in a single-threaded
    // apartment.
    std::wstring ActivationOf(const wchar_t* appId) {
        const Calls activations = fakes_.Calls(L"ActivationManager.ActivateApplication");
        const std::wstring prefix = L"ActivationManager.ActivateApplication|" + std::wstring(appId) + L"|";
        EXPECT_EQ(activations.size(), 1u);
        if (activations.size() != 1 || activations[0].compare(0, prefix.size(), prefix) != 0) {
            ADD_FAILURE() << "no activation of " << testing::PrintToString(std::wstring(appId));
            return {};
        }
        EXPECT_EQ(activations[0].substr(activations[0].size() - 2), L"|0");  // AO_NONE
        EXPECT_EQ(fakes_.Calls(L"ActivationManager.CreateInstance"), Calls{L"ActivationManager.CreateInstance|STA"});
        return activations[0].substr(prefix.size(), activations[0].size() - prefix.size() - 2);
    }

    // Splits the Orvo Clip argument at its length field; checks the tag and that the picture
    // is the Base64 text of the "Cut.png" this run left.
    std::wstring InformationIn(const std::wstring& argument, std::string* picture) {
        const std::wstring tag = std::wstring(kTag) + L";";
        EXPECT_EQ(argument.compare(0, tag.size(), tag), 0) << testing::PrintToString(argument.substr(0, 60));
        const size_t semicolon = argument.find(L';', tag.size());
        if (semicolon == std::wstring::npos)
            return L"<no length>";
        const size_t length = std::stoul(argument.substr(tag.size(), semicolon - tag.size()));
        const std::wstring information = argument.substr(semicolon + 1, length);
        EXPECT_TRUE(DecodeBase64(std::wstring_view(argument).substr(semicolon + 1 + length), picture));
        EXPECT_EQ(*picture, testsupport::ReadFileBytes(CutPng()));
        return information;
    }

    fakes::FakeSession fakes_;
    fakes::ClassRegistration activation_{CLSID_ApplicationActivationManager, fakes::ActivationManagerDll()};
    // In the prefix's temporary folder: the build folder is shared with the other shards' tests.
    const std::wstring browserLog_ =
        testsupport::TempFolder() + L"appvoke-browser-" + std::to_wstring(GetCurrentProcessId()) + L".log";
    std::unique_ptr<BrowserAtItsPath> browserAtItsPath_;
    std::unique_ptr<Child> browser_;
    DWORD lastRunMs_ = 0;
};

TEST_F(AppvokeE2E, SwitchesInAnyCaseActivateTheirAppAndAnythingElseNothing) {
    const struct {
        const wchar_t* args;
        const wchar_t* appId;  // null: nothing activated
    } cases[] = {
        {L"/ExecuteNote", storeapps::kOrvoPaperAppId},
        {L"/executenote", storeapps::kOrvoPaperAppId},
        {L"/EXECUTECLIP", storeapps::kOrvoClipAppId},
        {L"/ExecuteClip /ExecuteNote", storeapps::kOrvoPaperAppId},
        {L"", nullptr},
        {L"-ExecuteNote", nullptr},
        {L"/ExecuteNotes", nullptr},
        {L"/LaunchSP", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.args)));
        fakes_.ClearCalls();
        DeleteFileW(CutPng().c_str());
        Run(c.args);
        if (!c.appId) {
            EXPECT_TRUE(fakes_.Calls().empty());
            EXPECT_FALSE(testsupport::FileExists(CutPng()));
            continue;
        }
        const std::wstring argument = ActivationOf(c.appId);
        if (c.appId == storeapps::kOrvoPaperAppId) {
            EXPECT_EQ(argument, L"StylusButton.Orvo.Paper");
            EXPECT_FALSE(testsupport::FileExists(CutPng())) << "the note app gets no capture";
        } else {
            EXPECT_EQ(argument.rfind(std::wstring(kTag) + L";13;0;0;0;0;null;iVBORw0KGgo", 0), 0u);
        }
    }
}

TEST_F(AppvokeE2E, AnotherProgramInFrontGivesTheDefaultInformationAndThePrimaryScreen) {
    KnownScreenThread screen(/*takeForeground=*/true);
    ASSERT_TRUE(testsupport::WaitFor([&] { return GetForegroundWindow() == screen.hwnd(); }, 5000));
    KnownScreenThread::WaitUntilShown(5000);
    Run(L"/ExecuteClip");
    std::string picture;
    EXPECT_EQ(InformationIn(ActivationOf(storeapps::kOrvoClipAppId), &picture), kDefaultInformation);
    SIZE size{};
    EXPECT_EQ(MismatchesWithKnownScreen(picture, &size), 0);
    EXPECT_EQ(size.cx, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(size.cy, GetSystemMetrics(SM_CYSCREEN));
    std::printf("Appvoke /ExecuteClip, %ldx%ld screen: %lu ms from start to exit; Cut.png %zu bytes\n", size.cx,
                size.cy, lastRunMs_, picture.size());
}

TEST_F(AppvokeE2E, BrowserInFrontGivesItsRectangleAndHttpAddress) {
    const std::wstring browser = PlaceBrowser();
    // Semicolons, a blank, "|", "%" and letters beyond ASCII pass unchanged: the length field
    // delimits the address.
    const std::wstring https = L"https://example.test/b\u00fccher;x?q=a b|c&d=%22;";
    const struct {
        const wchar_t* mode;
        std::wstring address;
        std::wstring information;
    } cases[] = {
        {L"answer", https, L"100;50;800;600;" + https},
        {L"answer", L"file:///C:/pages/index.htm", L"100;50;800;600;"},
        {L"noaddress", L"http://example.test/", kDefaultInformation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.address));
        fakes_.ClearCalls();
        StartBrowser(browser, c.mode, c.address);
        Run(L"/ExecuteClip");
        std::string picture;
        const std::wstring information = InformationIn(ActivationOf(storeapps::kOrvoClipAppId), &picture);
        EXPECT_EQ(information, c.information);
        EXPECT_EQ(BrowserLog(), "request\nurl\n");
        SIZE size{};
        MismatchesWithKnownScreen(picture, &size);
        EXPECT_EQ(size.cx, GetSystemMetrics(SM_CXSCREEN)) << "the capture is a PNG of the screen";
        StopBrowser();
    }
}

TEST_F(AppvokeE2E, ContentWindowOfAnotherExecutableIsNotAskedForItsPage) {
    // The same program under the browser's file name, in another folder.
    const std::wstring folder = testsupport::TempFolder() + L"not-the-browser";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring impostor = folder + L"\\iexplore.exe";
    ASSERT_TRUE(CopyFileW((testsupport::TestFolder() + L"browser_standin.exe").c_str(), impostor.c_str(), FALSE));
    StartBrowser(impostor, L"answer", L"http://example.test/");
    Run(L"/ExecuteClip");
    std::string picture;
    EXPECT_EQ(InformationIn(ActivationOf(storeapps::kOrvoClipAppId), &picture), kDefaultInformation);
    EXPECT_EQ(BrowserLog(), "");
    StopBrowser();
    DeleteFileW(impostor.c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_F(AppvokeE2E, HungBrowserGivesTheDefaultAfterItsTimeout) {
    const std::wstring browser = PlaceBrowser();
    const struct {
        const wchar_t* mode;
        std::wstring information;
        const char* log;
    } cases[] = {
        {L"answer", L"100;50;800;600;http://example.test/", "request\nurl\n"},
        {L"hang", kDefaultInformation, "request\n"},              // the request's 1000 ms
        {L"hangaddress", kDefaultInformation, "request\nurl\n"},  // the page query's limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.mode)));
        fakes_.ClearCalls();
        StartBrowser(browser, c.mode, L"http://example.test/");
        Run(L"/ExecuteClip");
        std::string picture;
        EXPECT_EQ(InformationIn(ActivationOf(storeapps::kOrvoClipAppId), &picture), c.information);
        // A request that timed out may still be on its way to the stand-in's window.
        EXPECT_TRUE(testsupport::WaitFor([&] { return BrowserLog() == c.log; }, 5000)) << BrowserLog();
        std::printf("Appvoke /ExecuteClip, browser %ls: %lu ms from start to exit\n", c.mode, lastRunMs_);
    }
}

TEST_F(AppvokeE2E, CaptureThatCannotBeWrittenSendsNoEarlierPicture) {
    const std::string earlier = "an earlier capture";
    {
        UniqueFileHandle file(
            CreateFileW(CutPng().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        ASSERT_TRUE(file &&
                    WriteFile(file.get(), earlier.data(), static_cast<DWORD>(earlier.size()), &written, nullptr));
    }
    // Held open by another program that lets it be read but not replaced.
    UniqueFileHandle held(CreateFileW(CutPng().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    Run(L"/ExecuteClip");
    EXPECT_EQ(ActivationOf(storeapps::kOrvoClipAppId), std::wstring(kTag) + L";13;0;0;0;0;null;");
    held.reset();
    EXPECT_EQ(testsupport::ReadFileBytes(CutPng()), earlier);
}

TEST_F(AppvokeE2E, WithoutAnActivationManagerTheCaptureIsStillWritten) {
    fakes::RemoveLeftoverRegistrations();  // Wine as it is: no activation manager
    Run(L"/ExecuteClip");
    EXPECT_TRUE(fakes_.Calls().empty());
    EXPECT_EQ(testsupport::ReadFileBytes(CutPng()).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// The launcher's road: its starter ShellAppvoke runs Appvoke from its own folder.
TEST_F(AppvokeE2E, ShellAppvokeStartsAppvokeWhichActivates) {
    const std::wstring shellAppvoke = testsupport::BinFolder() + L"ShellAppvoke.exe";
    EXPECT_EQ(testsupport::RunAndWait(shellAppvoke, L"/ExecuteClip"), 0u);
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return !fakes_.Calls(L"ActivationManager.ActivateApplication").empty(); }, 20000));
    EXPECT_EQ(ActivationOf(storeapps::kOrvoClipAppId).rfind(std::wstring(kTag) + L";13;0;0;0;0;null;iVBOR", 0), 0u);

    fakes_.ClearCalls();
    EXPECT_EQ(testsupport::RunAndWait(shellAppvoke, L"/ExecuteNote"), 0u);
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return !fakes_.Calls(L"ActivationManager.ActivateApplication").empty(); }, 20000));
    EXPECT_EQ(ActivationOf(storeapps::kOrvoPaperAppId), L"StylusButton.Orvo.Paper");
}

}  // namespace
