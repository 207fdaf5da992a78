// Send to note and Snipora's scheduled tasks, end to end. The store-app platform (package
// manager, activation manager) and a Task Scheduler that takes principals and triggers do not
// exist under Wine, so servers of our own stand in for them (tests/fakes), registered where
// Snipora looks for the real ones; Snipora itself is the unchanged program, driven with real
// input over a known picture. Wine runs every process elevated: the unelevated cases start
// Snipora with the user's token with Administrators turned deny-only, as an administrator's
// ordinary programs run.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <taskschd.h>

#include <string>
#include <vector>

#include "FakeServers.h"
#include "Desktop.h"
#include "KnownScreen.h"
#include "TestImages.h"
#include "TestSupport.h"
#include "Unelevated.h"
#include "common/NoteAnytime.h"
#include "common/PackageManagerAbi.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "common/StoreApps.h"
#include "framework/UniqueHandle.h"
#include "framework/WindowSearch.h"

using testsupport::Child;

namespace {

using e2e::ClipWindow;
using e2e::Drag;
using e2e::EditWindow;
using e2e::MoveTo;
using e2e::Poll;
using e2e::SetDpi;
using e2e::Snipora;
using e2e::ToolWindow;
using e2e::Visible;
using e2e::Xdo;
using testsupport::DecodeBase64;

using Calls = std::vector<std::wstring>;
constexpr int kSendButton = 1011;
constexpr wchar_t kNoteTaskPath[] = L"\\Dren Corporation\\Snipora\\Excute Note Anytime";

// How many pixels of the PNG `bytes` differ from the known picture's part `clip` (-1 when the
// PNG cannot be read or has another size).
int MismatchesWithScreen(const std::string& bytes, const RECT& clip) {
    const testimages::Image image = testimages::DecodeImage(bytes);
    const int w = clip.right - clip.left, h = clip.bottom - clip.top;
    if (image.px.empty() || image.w != w || image.h != h)
        return -1;
    int mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mismatches += image.at(x, y) != KnownScreen::Expected(clip.left + x, clip.top + y);
    return mismatches;
}

class NoteAnytimeE2E : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::FreshStart());
        DeleteFileW(TempClipPngPath().c_str());
    }
    void TearDown() override {
        Xdo(L"mouseup 1");
        testsupport::RunAndWait(Snipora(), L"/HaltAll");
        resident_.Wait(10000);
        screen_.reset();
        SetDpi(96);
        DeleteFileW(TempClipPngPath().c_str());
    }

    // Starts Snipora (unelevated or as Wine starts it), cuts `clip` out of the known picture as
    // a rectangle and waits for the editor.
    void OpenEditor(bool unelevated, const RECT& clip) {
        screen_ = std::make_unique<KnownScreenThread>();
        CRegistryMgr registry;
        registry.CreateKey(regnames::kStartup);
        registry.SetDWORD(regnames::kStartup, regnames::kClipShape, 0);
        ASSERT_TRUE(unelevated ? testsupport::StartUnelevated(resident_, Snipora(), L"")
                               : testsupport::Start(resident_, Snipora(), L""));
        ASSERT_TRUE(Poll([] { return Visible(ClipWindow()) && Visible(ToolWindow()); }, 15000));
        Sleep(300);
        Drag({clip.left, clip.top}, {clip.right, clip.bottom});
        ASSERT_TRUE(Poll([] { return Visible(EditWindow()); }, 20000));
        // Wine may give the window its frame a moment later and lay the toolbar out again.
        Sleep(1500);
    }
    HWND SendButton() const { return GetDlgItem(EditWindow(), kSendButton); }
    void PressSend() {
        RECT r{};
        GetWindowRect(SendButton(), &r);
        MoveTo({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        Xdo(L"click 1");
    }
    // The argument of the first activation, once there is one.
    std::wstring WaitForActivation(DWORD ms) {
        Calls activations;
        Poll([&] { return !(activations = fakes_.Calls(L"ActivationManager.ActivateApplication")).empty(); }, ms);
        if (activations.empty())
            return {};
        const std::wstring prefix =
            L"ActivationManager.ActivateApplication|" + std::wstring(storeapps::kNoteAnytimeAppId) + L"|";
        EXPECT_EQ(activations.size(), 1u);
        EXPECT_EQ(activations[0].compare(0, prefix.size(), prefix), 0);
        EXPECT_EQ(activations[0].substr(activations[0].size() - 2), L"|0");  // AO_NONE
        return activations[0].substr(prefix.size(), activations[0].size() - prefix.size() - 2);
    }
    // Checks that `argument` is "/setpng:" with the Base64 text of the temporary "Cut.png",
    // and that this PNG is the clip.
    void ExpectClipInArgument(const std::wstring& argument, const RECT& clip) {
        ASSERT_EQ(argument.rfind(L"/setpng:", 0), 0u);
        std::string decoded;
        ASSERT_TRUE(DecodeBase64(std::wstring_view(argument).substr(8), &decoded));
        EXPECT_EQ(decoded, testsupport::ReadFileBytes(TempClipPngPath()));
        EXPECT_EQ(MismatchesWithScreen(decoded, clip), 0);
    }

    fakes::FakeSession fakes_;
    fakes::RuntimeClassRegistration packages_{winrtabi::kPackageManagerClass, fakes::PackageManagerDll()};
    fakes::ClassRegistration activation_{CLSID_ApplicationActivationManager, fakes::ActivationManagerDll()};
    fakes::ClassRegistration tasks_{CLSID_TaskScheduler, fakes::TaskServiceDll()};
    std::unique_ptr<KnownScreenThread> screen_;
    Child resident_;
};

// The wide toolbar at 96 dpi; at 144 dpi the wide form does not fit the 1366-pixel screen and
// the editor takes the narrow one.
class NoteAnytimeToolbars : public NoteAnytimeE2E, public testing::WithParamInterface<int> {
protected:
    int dpi() const { return GetParam(); }
    int SendButtonWidth() const { return MulDiv(dpi() == 96 ? 211 : 40, dpi(), 96); }
};

TEST_P(NoteAnytimeToolbars, InstalledShowsSendToNoteAndAnUnelevatedPressActivatesItWithTheClip) {
    SetDpi(static_cast<DWORD>(dpi()));
    fakes_.SetPackages(L"Other.App_1;" + std::wstring(storeapps::kNoteAnytimeFamily));
    const RECT clip{220, 160, 470, 350};
    OpenEditor(/*unelevated=*/true, clip);

    ASSERT_TRUE(Visible(SendButton()));
    RECT button{};
    GetWindowRect(SendButton(), &button);
    EXPECT_EQ(button.right - button.left, SendButtonWidth());
    EXPECT_TRUE(CRegistryMgr().GetString(regnames::kStartup, regnames::kIsNoteAnytimeExist).empty());
    const Calls asked = fakes_.Calls(L"PackageManager.FindPackagesByUserSecurityId");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], L"PackageManager.FindPackagesByUserSecurityId|" + GetCurrentUserSid());
    // Kept for a look: the toolbar with its Send to note button.
    testsupport::RunUnix(L"/usr/bin/import -window root /tmp/snipora-send-to-note-" + std::to_wstring(dpi()) + L".png");

    PressSend();
    ExpectClipInArgument(WaitForActivation(20000), clip);
    EXPECT_TRUE(fakes_.Calls(L"TaskScheduler").empty());
}

TEST_P(NoteAnytimeToolbars, NotInstalledHidesSendToNoteAndWritesN) {
    SetDpi(static_cast<DWORD>(dpi()));
    fakes_.SetPackages(L"Other.App_1;metamoji.noteanytimefororvo_ds5gg0e5eywhc");  // case differs: not it
    OpenEditor(/*unelevated=*/true, RECT{220, 160, 470, 350});
    EXPECT_FALSE(Visible(SendButton()));
    EXPECT_EQ(CRegistryMgr().GetString(regnames::kStartup, regnames::kIsNoteAnytimeExist), L"N");
    EXPECT_FALSE(fakes_.Calls(L"PackageManager.FindPackagesByUserSecurityId").empty());
}

INSTANTIATE_TEST_SUITE_P(Dpi,
                         NoteAnytimeToolbars,
                         testing::Values(96, 144),
                         [](const testing::TestParamInfo<int>& info) { return "At" + std::to_string(info.param); });

TEST_F(NoteAnytimeE2E, AClipThatCannotBeWrittenSendsNothingRatherThanAnEarlierClip) {
    fakes_.SetPackages(storeapps::kNoteAnytimeFamily);
    OpenEditor(/*unelevated=*/true, RECT{220, 160, 470, 350});
    // An earlier Cut.png that another program holds open: it can be read but not replaced.
    const std::string earlier = "an earlier clip";
    {
        UniqueFileHandle file(CreateFileW(TempClipPngPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        ASSERT_TRUE(file &&
                    WriteFile(file.get(), earlier.data(), static_cast<DWORD>(earlier.size()), &written, nullptr));
    }
    UniqueFileHandle held(CreateFileW(TempClipPngPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    PressSend();
    EXPECT_EQ(WaitForActivation(20000), L"/setpng:");
    held.reset();
    EXPECT_EQ(testsupport::ReadFileBytes(TempClipPngPath()), earlier);
}

TEST_F(NoteAnytimeE2E, ElevatedPressRegistersTheTaskWhoseSetlauncherSendsTheSameClip) {
    fakes_.SetPackages(storeapps::kNoteAnytimeFamily);
    const RECT clip{300, 200, 520, 380};
    OpenEditor(/*unelevated=*/false, clip);
    ASSERT_TRUE(Visible(SendButton()));
    PressSend();

    // The task holds Setlauncher's path and "/ExcuteNote"; Snipora itself activates nothing.
    std::wstring program, arguments;
    ASSERT_TRUE(Poll(
        [&] {
            const std::wstring store = fakes_.TaskStore();
            const size_t at = store.find(L"task\t" + std::wstring(kNoteTaskPath) + L"\t");
            if (at == std::wstring::npos)
                return false;
            const size_t start = at + 6 + wcslen(kNoteTaskPath);
            const size_t tab = store.find(L'\t', start);
            program = store.substr(start, tab - start);
            arguments = store.substr(tab + 1, store.find(L'\t', tab + 1) - tab - 1);
            return true;
        },
        20000));
    EXPECT_EQ(arguments, L"/ExcuteNote");
    ASSERT_TRUE(Poll([] { return testsupport::FileExists(TempClipPngPath()); }, 5000));
    Sleep(3500);
    EXPECT_TRUE(fakes_.Calls(L"ActivationManager").empty());

    // The Task Scheduler would now start the program unelevated: do what it would.
    const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
    const bool madeFolder = !testsupport::FileExists(folder);
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((testsupport::BinFolder() + L"Setlauncher.exe").c_str(), program.c_str(), FALSE));
    EXPECT_EQ(testsupport::RunUnelevatedAndWait(program, arguments), 0u);
    ExpectClipInArgument(WaitForActivation(5000), clip);
    DeleteFileW(program.c_str());
    if (madeFolder) {
        RemoveDirectoryW(folder.c_str());
        RemoveDirectoryW(folder.substr(0, folder.find_last_of(L'\\')).c_str());
    }
}

TEST_F(NoteAnytimeE2E, UninstallDeletesSniporasTasksOnlyWhenElevated) {
    const std::wstring store =
        L"folder\t\\Dren Corporation\nfolder\t\\Dren Corporation\\Snipora\n"
        L"task\t\\Dren Corporation\\Snipora\\Excute Note Anytime\tC:\\s.exe\t/ExcuteNote\t\n"
        L"task\t\\Dren Corporation\\Snipora\\Snipora\tC:\\s.exe\t\t\n";
    fakes_.SetTaskStore(store);
    EXPECT_EQ(testsupport::RunUnelevatedAndWait(Snipora(), L"/UnInstall"), 0u);
    EXPECT_EQ(fakes_.TaskStore(), store);
    EXPECT_TRUE(fakes_.Calls(L"TaskScheduler").empty());

    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/UnInstall"), 0u);
    EXPECT_EQ(fakes_.TaskStore(), L"folder\t\\Dren Corporation\nfolder\t\\Dren Corporation\\Snipora\n");
    EXPECT_EQ(fakes_.Calls(L"Folder.DeleteTask"),
              (Calls{L"Folder.DeleteTask|\\Dren Corporation\\Snipora|Excute Note Anytime|0",
                     L"Folder.DeleteTask|\\Dren Corporation\\Snipora|Snipora|0"}));
}

}  // namespace
