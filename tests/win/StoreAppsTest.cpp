// Store apps: the package query, activation, and handing a clip to Note Anytime. Wine has no
// package manager and no activation manager, so against Wine as it is every question answers
// "not installed" and activation does nothing; the real sequences run against servers of our
// own registered where the product looks for the platform's (tests/fakes).
#include <windows.h>

#include <gtest/gtest.h>
#include <sddl.h>
#include <shobjidl.h>
#include <taskschd.h>

#include <string>
#include <thread>
#include <vector>

#include "FakeServers.h"
#include "TestSupport.h"
#include "Unelevated.h"
#include "common/NoteAnytime.h"
#include "common/PackageManagerAbi.h"
#include "common/StoreApps.h"
#include "framework/ComHelpers.h"
#include "framework/UniqueHandle.h"

namespace {

using Calls = std::vector<std::wstring>;
constexpr wchar_t kNote[] = L"MetaMoJi.NoteAnytimeforOrvo_ds5gg0e5eywhc";

// Runs `work` on a new thread after initialising COM there in `model` (-1: not at all).
template <typename F>
void RunOnThread(int model, F work) {
    // A new thread starts without an apartment, whatever the test's own thread has. It is joined
    // before returning, so `work` may capture the caller's locals by reference.
    std::thread thread([&] {
        // E_FAIL stands for "not initialised" and so skips CoUninitialize below. Only a successful
        // CoInitializeEx may be balanced, and that includes S_FALSE.
        const HRESULT init = model < 0 ? E_FAIL : CoInitializeEx(nullptr, static_cast<DWORD>(model));
        work();
        if (SUCCEEDED(init))
            CoUninitialize();
    });
    thread.join();
}

bool ComInitialised() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    // On a thread without COM CoGetApartmentType fails, and that failure is the answer here.
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier));
}

std::wstring TempPath(const wchar_t* name) {
    return testsupport::TempFolder() + name;
}

TEST(StoreAppsUnderWine, NothingIsInstalledAndActivationDoesNothing) {
    // Registrations left by a run that was broken off would let the fakes answer in place of plain
    // Wine.
    fakes::RemoveLeftoverRegistrations();
    ComApartment host(COINIT_APARTMENTTHREADED);
    EXPECT_FALSE(IsPackageFamilyInstalled(kNote));
    EXPECT_FALSE(IsPackageFamilyInstalledAnyCase(kNote));
    ActivateStoreApp(storeapps::kNoteAnytimeAppId, L"/setpng:");
    EXPECT_TRUE(ComInitialised());  // the caller's apartment is left as it was
}

TEST(StoreAppsUnderWine, UserSidIsTheProcessUsersEvenWhileTheThreadImpersonates) {
    const std::wstring sid = GetCurrentUserSid();
    // rfind with position 0 only looks at the start of the string, so this asks whether the text
    // begins with the prefix.
    ASSERT_EQ(sid.rfind(L"S-1-5-", 0), 0u) << std::string(sid.begin(), sid.end());
    PSID parsed = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(sid.c_str(), &parsed));
    LocalFree(parsed);
    // From here to the end of the test the thread carries another token than the process. A lookup
    // that used the thread's token might give a different answer.
    testsupport::UnelevatedThread unelevated;
    ASSERT_TRUE(unelevated.ok());
    EXPECT_EQ(GetCurrentUserSid(), sid);
}

class PackageQuery : public testing::Test {
protected:
    fakes::FakeSession fakes_;
    fakes::RuntimeClassRegistration manager_{winrtabi::kPackageManagerClass, fakes::PackageManagerDll()};
};

TEST_F(PackageQuery, SniporasFormMatchesExactlyAndThePluginsIgnoresCaseAndSkipsIncompletePackages) {
    const std::wstring note = kNote;
    // `packages` is what the fake package manager will list, separated by semicolons. The two
    // flags are the answers expected of the exact query and of the one that ignores case. The name
    // with one character more and the one with one less rule out prefix matching in both
    // directions.
    struct Case {
        std::wstring packages;
        bool exact, anyCase;
    } cases[] = {
        {note, true, true},
        {L"metamoji.noteanytimefororvo_DS5GG0E5EYWHC", false, true},
        {L"Other.App_1;" + note + L";Other.App_2", true, true},
        {note + L";" + note, true, true},  // two versions of one family
        {L"", false, false},
        {note + L"x", false, false},
        {note.substr(0, note.size() - 1), false, false},
        {L"!noid;" + note, false, true},     // a package without an id ends Snipora's query
        {L"!nofamily;" + note, true, true},  // an empty family name is a name that does not match
        {L"!nofamily", false, false},
    };
    ComApartment host(COINIT_APARTMENTTHREADED);  // the plug-in's host apartment
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.packages.begin(), c.packages.end()));
        fakes_.SetPackages(c.packages);
        EXPECT_EQ(IsPackageFamilyInstalled(kNote), c.exact);
        EXPECT_EQ(IsPackageFamilyInstalledAnyCase(kNote), c.anyCase);
    }
}

TEST_F(PackageQuery, AsksForTheProcessUsersPackagesAndWalksThemAll) {
    fakes_.SetPackages(std::wstring(kNote) + L";Other.App_1");
    EXPECT_TRUE(IsPackageFamilyInstalled(kNote));
    // The wanted package comes first, yet the second one is read as well: the query walks to the
    // end and does not stop at a match.
    EXPECT_EQ(fakes_.Calls(),
              (Calls{L"PackageManager.GetFactory|Windows.Management.Deployment.PackageManager|STA",
                     L"Factory.ActivateInstance", L"PackageManager.FindPackagesByUserSecurityId|" + GetCurrentUserSid(),
                     L"Packages.First", L"Iterator.get_HasCurrent|true", L"Iterator.get_Current",
                     L"Package.get_Id|" + std::wstring(kNote), L"PackageId.get_FamilyName|" + std::wstring(kNote),
                     L"Iterator.MoveNext|true", L"Iterator.get_Current", L"Package.get_Id|Other.App_1",
                     L"PackageId.get_FamilyName|Other.App_1", L"Iterator.MoveNext|false"}));
}

TEST_F(PackageQuery, AThreadAlreadyInTheMultithreadedApartmentStillWorks) {
    fakes_.SetPackages(kNote);
    bool installed = false, comAfter = false;
    // COM refuses to turn a multithreaded thread into a single-threaded one and returns
    // RPC_E_CHANGED_MODE. The query has to work in the apartment it finds and must not
    // uninitialise it, or comAfter would be false.
    RunOnThread(COINIT_MULTITHREADED, [&] {
        installed = IsPackageFamilyInstalled(kNote);
        comAfter = ComInitialised();
    });
    EXPECT_TRUE(installed);
    EXPECT_TRUE(comAfter);
    // A thread without COM gets it for the query only.
    RunOnThread(-1, [&] {
        installed = IsPackageFamilyInstalled(kNote);
        comAfter = ComInitialised();
    });
    EXPECT_TRUE(installed);
    EXPECT_FALSE(comAfter);
    // The log covers both runs in order: the first used the thread's own MTA, the second the STA
    // made for the query.
    EXPECT_EQ(fakes_.Calls(L"PackageManager.GetFactory"),
              (Calls{L"PackageManager.GetFactory|Windows.Management.Deployment.PackageManager|MTA",
                     L"PackageManager.GetFactory|Windows.Management.Deployment.PackageManager|STA"}));
}

TEST_F(PackageQuery, AnyFailingCallAnswersNotInstalled) {
    // Each call fails for every package, so the plug-in's form, which passes over a package it
    // cannot read, finds nothing either.
    fakes_.SetPackages(std::wstring(kNote) + L";Other.App_1");
    ComApartment host(COINIT_APARTMENTTHREADED);
    for (const wchar_t* call :
         {L"PackageManager.GetFactory", L"Factory.ActivateInstance", L"PackageManager.FindPackagesByUserSecurityId",
          L"Packages.First", L"Iterator.get_HasCurrent", L"Iterator.get_Current", L"Iterator.MoveNext",
          L"Package.get_Id", L"PackageId.get_FamilyName"}) {
        SCOPED_TRACE(testing::Message() << "failing " << std::string(call, call + wcslen(call)));
        fakes_.FailCalls(call);
        // For the failing MoveNext the wanted package has already been read, since it is the first
        // one. The answer must still be no: a match counts only once the walk has ended properly.
        EXPECT_FALSE(IsPackageFamilyInstalled(kNote));
        EXPECT_FALSE(IsPackageFamilyInstalledAnyCase(kNote));
    }
}

class Activation : public testing::Test {
protected:
    fakes::FakeSession fakes_;
    fakes::ClassRegistration manager_{CLSID_ApplicationActivationManager, fakes::ActivationManagerDll()};
};

TEST_F(Activation, TheAppReceivesItsIdAndTheArgumentTextExactly) {
    std::wstring argument = L"/setpng:";
    // The literal has 26 + 26 + 10 + 2 = 64 characters, so i % 64 stays within it, and 40000 is
    // 625 full rounds. The result is longer than the 32767 characters a Windows command line can
    // hold, so it only arrives whole if it does not travel through one.
    for (int i = 0; i < 40000; ++i)
        argument += L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i % 64];
    // Padding, a space, quotes and two characters outside ASCII show that the text is neither
    // escaped nor converted on its way.
    argument += L"== \"quoted\" \x00e9\x4e2d";
    ActivateStoreApp(storeapps::kNoteAnytimeAppId, argument.c_str());
    // No apartment is set up by this test, and the log shows the server being created in an MTA;
    // the next test gets an STA from its thread.
    EXPECT_EQ(fakes_.Calls(), (Calls{L"ActivationManager.CreateInstance|MTA",
                                     L"ActivationManager.ActivateApplication|" +
                                         std::wstring(storeapps::kNoteAnytimeAppId) + L"|" + argument + L"|0"}));
}

TEST_F(Activation, AThreadInASingleThreadedApartmentStillActivates) {
    bool comAfter = false;
    RunOnThread(COINIT_APARTMENTTHREADED, [&] {
        ActivateStoreApp(storeapps::kOrvoPaperAppId, L"StylusButton.Orvo.Paper");
        comAfter = ComInitialised();
    });
    // The thread's own apartment must survive the call, so an initialisation made during
    // activation may only undo itself.
    EXPECT_TRUE(comAfter);
    EXPECT_EQ(fakes_.Calls(), (Calls{L"ActivationManager.CreateInstance|STA",
                                     L"ActivationManager.ActivateApplication|" +
                                         std::wstring(storeapps::kOrvoPaperAppId) + L"|StylusButton.Orvo.Paper|0"}));
}

TEST(NoteAnytimeArgument, IsSetPngAndTheFilesBase64OrNothingBehindIt) {
    const std::wstring path = TempPath(L"snip-note-argument.png");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, "foobar"));
    // Six bytes are two full groups of three, so the base64 has eight characters and no padding.
    // The four bytes below leave one over and end in "==".
    EXPECT_EQ(NoteAnytimeArgument(path), L"/setpng:Zm9vYmFy");
    // The length is given because the first byte is zero; a plain C string would end there and the
    // file would be empty.
    ASSERT_TRUE(testsupport::WriteFileBytes(path, std::string("\x00\xff\x10\x80", 4)));
    EXPECT_EQ(NoteAnytimeArgument(path), L"/setpng:AP8QgA==");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, ""));
    EXPECT_EQ(NoteAnytimeArgument(path), L"/setpng:");
    {
        // Unreadable: another process holds it open without sharing.
        ASSERT_TRUE(testsupport::WriteFileBytes(path, "foobar"));
        // Share mode 0 refuses every other open, even from this process, for as long as the handle
        // lives. The block ends that before the file is deleted below.
        UniqueFileHandle locked(
            CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(locked);
        EXPECT_EQ(NoteAnytimeArgument(path), L"/setpng:");
    }
    DeleteFileW(path.c_str());
    EXPECT_EQ(NoteAnytimeArgument(path), L"/setpng:");
    EXPECT_EQ(NoteAnytimeArgument(L""), L"/setpng:");
}

// Sending a clip: elevated through the task, unelevated by activating the app directly.
class SendToNote : public testing::Test {
protected:
    fakes::FakeSession fakes_;
    // Both servers are registered in both tests, so taking the wrong way shows up in the log and
    // is not merely an activation that fails unseen.
    fakes::ClassRegistration tasks_{CLSID_TaskScheduler, fakes::TaskServiceDll()};
    fakes::ClassRegistration activation_{CLSID_ApplicationActivationManager, fakes::ActivationManagerDll()};
};

TEST_F(SendToNote, ElevatedRegistersTheTaskAndActivatesNothing) {
    const std::wstring png = TempPath(L"snip-send.png");
    ASSERT_TRUE(testsupport::WriteFileBytes(png, "foobar"));
    // Runs with the test process's own token, so the test needs to be started elevated.
    SendPngToNoteAnytime(png);
    EXPECT_EQ(fakes_.Calls(L"Folder.RegisterTaskDefinition").size(), 1u);
    // The filter covers the server's creation as well as the activation, so not even an unused
    // activation manager may have been made.
    EXPECT_TRUE(fakes_.Calls(L"ActivationManager").empty());
    DeleteFileW(png.c_str());
}

TEST_F(SendToNote, UnelevatedActivatesNoteAnytimeWithThePngAndRegistersNothing) {
    const std::wstring png = TempPath(L"snip-send.png");
    ASSERT_TRUE(testsupport::WriteFileBytes(png, "foobar"));
    {
        // The block limits the unelevated state to the call under test; the log is read and the
        // file deleted with the normal token again.
        testsupport::UnelevatedThread unelevated;
        ASSERT_TRUE(unelevated.ok());
        SendPngToNoteAnytime(png);
    }
    EXPECT_EQ(fakes_.Calls(L"ActivationManager.ActivateApplication"),
              Calls{L"ActivationManager.ActivateApplication|" + std::wstring(storeapps::kNoteAnytimeAppId) +
                    L"|/setpng:Zm9vYmFy|0"});
    EXPECT_TRUE(fakes_.Calls(L"TaskScheduler").empty());
    DeleteFileW(png.c_str());
}

}  // namespace
