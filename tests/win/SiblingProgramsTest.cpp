// The stand-ins for the programs outside the suite that the tasks start: Setlauncher (run by
// "Excute Note Anytime") and ShellAppvoke (run by the launcher or its task "Appvoke").
#include <gtest/gtest.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "FakeServers.h"
#include "TestSupport.h"
#include "Unelevated.h"
#include "common/NoteAnytime.h"
#include "common/StoreApps.h"
#include "framework/UniqueHandle.h"

namespace {

using Calls = std::vector<std::wstring>;

// Returns void because gtest's ASSERT macros can only be used in functions that return nothing.
// CREATE_ALWAYS empties an existing file first, so no bytes of an earlier test remain behind
// shorter content.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
    UniqueFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    ASSERT_TRUE(file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

std::wstring Utf16(const std::string& bytes) {
    // One wide character per byte is always enough: a two-byte UTF-8 character becomes one UTF-16
    // unit and a four-byte one becomes two. The text is then cut to the count actually written,
    // which is zero for empty input.
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                        text.data(), static_cast<int>(text.size()))));
    return text;
}

// ---- Setlauncher --------------------------------------------------------------------------------

class Setlauncher : public testing::Test {
protected:
    // The path is a fixed one in the user's temporary folder, so a file left here would be found
    // by the next test.
    void TearDown() override { DeleteFileW(TempClipPngPath().c_str()); }
    static DWORD Run(const std::wstring& args) {
        // As the task runs it: unelevated, for the same user, so with the same temporary folder.
        return testsupport::RunUnelevatedAndWait(testsupport::BinFolder() + L"Setlauncher.exe", args);
    }

    fakes::FakeSession fakes_;
    fakes::ClassRegistration activation_{CLSID_ApplicationActivationManager, fakes::ActivationManagerDll()};
};

TEST_F(Setlauncher, ExcuteNoteSendsTheTemporaryCutPngToNoteAnytime) {
    // The eight signature bytes make two groups of three and a rest of two, so their base64 is 12
    // characters with one "=" at the end: iVBORw0KGgo=.
    WriteBytes(TempClipPngPath(), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(Run(L"/ExcuteNote"), 0u);
    // Compares the whole log, so a second activation or any other recorded call fails the test
    // too.
    EXPECT_EQ(fakes_.Calls(), (Calls{L"ActivationManager.CreateInstance|MTA",
                                     L"ActivationManager.ActivateApplication|" +
                                         std::wstring(storeapps::kNoteAnytimeAppId) + L"|/setpng:iVBORw0KGgo=|0"}));
}

TEST_F(Setlauncher, AMissingCutPngStillActivatesWithNothingBehindTheSwitch) {
    DeleteFileW(TempClipPngPath().c_str());
    EXPECT_EQ(Run(L"/excutenote"), 0u);  // switches match in any letter case
    EXPECT_EQ(
        fakes_.Calls(L"ActivationManager.ActivateApplication"),
        Calls{L"ActivationManager.ActivateApplication|" + std::wstring(storeapps::kNoteAnytimeAppId) + L"|/setpng:|0"});
}

TEST_F(Setlauncher, AnyOtherSwitchDoesNothing) {
    WriteBytes(TempClipPngPath(), "png");
    // Near misses of the one accepted switch: nothing at all, the correctly spelled word, a dash
    // for the slash, a further word and a further letter. Together they rule out prefix matching.
    for (const wchar_t* args : {L"", L"/ExecuteNote", L"-ExcuteNote", L"/ExcuteNote now", L"/ExcuteNotes"}) {
        EXPECT_EQ(Run(args), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << std::wstring(args).size();
    }
    EXPECT_TRUE(fakes_.Calls().empty());
}

// ---- ShellAppvoke -------------------------------------------------------------------------------

// ShellAppvoke copied into a folder of its own, with or without an Appvoke beside it; and a
// second folder holding a decoy Appvoke that must never run.
class ShellAppvoke : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps parallel runs apart. The spaces in the folder names make an
        // unquoted path in a command line break at once.
        const std::wstring base = std::wstring(temp) + L"snip shellappvoke " + std::to_wstring(GetCurrentProcessId());
        launcher_ = base + L"\\Orvo Clip\\";
        decoy_ = base + L"\\elsewhere\\";
        out_ = base + L"\\started.txt";
        // CreateDirectoryW makes only the last folder of a path, so the base must come before the
        // two folders inside it.
        CreateDirectoryW(base.c_str(), nullptr);
        CreateDirectoryW(launcher_.c_str(), nullptr);
        CreateDirectoryW(decoy_.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW((testsupport::BinFolder() + L"ShellAppvoke.exe").c_str(),
                              (launcher_ + L"ShellAppvoke.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(Recorder().c_str(), (decoy_ + L"Appvoke.exe").c_str(), FALSE));
        // Set in this process because Run passes no environment block of its own: the child
        // inherits this one, and the recorder it starts can receive the variable in the same way.
        SetEnvironmentVariableW(L"SNIP_RECORDER_OUT", out_.c_str());
        base_ = base;
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"SNIP_RECORDER_OUT", nullptr);
        // RemoveDirectoryW takes only empty folders, so the files go first, then the inner
        // folders, then the base. Files that a test never made simply fail to delete.
        for (const std::wstring& file : {launcher_ + L"ShellAppvoke.exe", launcher_ + L"Appvoke.exe",
                                         decoy_ + L"Appvoke.exe", out_, base_ + L"\\stderr.txt"})
            DeleteFileW(file.c_str());
        RemoveDirectoryW(launcher_.c_str());
        RemoveDirectoryW(decoy_.c_str());
        RemoveDirectoryW(base_.c_str());
    }
    static std::wstring Recorder() { return testsupport::TestFolder() + L"args_recorder.exe"; }

    // Runs the copy with `args` from the decoy folder; returns its exit code and what it wrote
    // to its standard error.
    DWORD Run(const std::wstring& args, std::string* error) {
        const std::wstring errorPath = base_ + L"\\stderr.txt";
        // The child can write to the error file only if the handle is inheritable and
        // CreateProcessW is told to inherit handles; both are needed.
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        HANDLE errorFile = CreateFileW(errorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        // Kept in a std::wstring because CreateProcessW may write into the command line buffer,
        // which must therefore not be a literal.
        std::wstring commandLine = L"\"" + launcher_ + L"ShellAppvoke.exe\" " + args;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = errorFile;
        PROCESS_INFORMATION process{};
        // Stays at this value if the process cannot be started, and no test expects it. If the
        // wait runs out, GetExitCodeProcess gives STILL_ACTIVE (259) instead, which fails the
        // tests as well.
        DWORD code = 0xFFFFFFFF;
        // The working folder is the decoy's. A launcher that started "Appvoke.exe" by its bare
        // name could pick up the decoy there, which would then leave its record in out_.
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, decoy_.c_str(), &startup,
                           &process)) {
            WaitForSingleObject(process.hProcess, 20000);
            GetExitCodeProcess(process.hProcess, &code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        CloseHandle(errorFile);
        *error = testsupport::ReadFileBytes(errorPath);
        return code;
    }
    // What the started Appvoke recorded: its path, its command line, its working folder.
    std::vector<std::wstring> Started() const {
        std::vector<std::wstring> lines;
        // ShellAppvoke may exit before the program it started has written anything, so the file is
        // waited for, up to ten seconds. If none appears the result is empty and the caller's size
        // check fails.
        if (!testsupport::WaitFor([&] { return testsupport::FileExists(out_); }, 10000))
            return lines;
        // The file can exist before all its lines are written; the pause lets the recorder finish.
        testsupport::Pause(200);
        const std::wstring text = Utf16(testsupport::ReadFileBytes(out_));
        size_t start = 0;
        // Takes only lines that end in a newline: "a\nb\nc\n" gives three entries, and text behind
        // the last newline is dropped.
        for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    std::wstring base_, launcher_, decoy_, out_;
};

TEST_F(ShellAppvoke, WithoutAppvokeBesideItSaysSoAndFails) {
    std::string error;
    EXPECT_EQ(Run(L"/ExecuteClip", &error), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(error.find("Appvoke.exe is missing"), std::string::npos) << error;
    EXPECT_FALSE(testsupport::FileExists(out_));  // the decoy in the working folder did not run
}

TEST_F(ShellAppvoke, StartsTheAppvokeBesideItByFullPathWithTheSameSwitch) {
    ASSERT_TRUE(CopyFileW(Recorder().c_str(), (launcher_ + L"Appvoke.exe").c_str(), FALSE));
    // The second pair shows that the switch is matched in any letter case but passed on in its
    // fixed spelling, not as it was typed.
    for (const auto& [given, passed] : {std::pair<const wchar_t*, const wchar_t*>{L"/ExecuteClip", L"/ExecuteClip"},
                                        {L"/executenote", L"/ExecuteNote"}}) {
        // Without this the second round would find the first round's record at once and compare
        // that.
        DeleteFileW(out_.c_str());
        std::string error;
        EXPECT_EQ(Run(given, &error), 0u) << error;
        const std::vector<std::wstring> started = Started();
        ASSERT_EQ(started.size(), 3u);
        EXPECT_EQ(started[0], launcher_ + L"Appvoke.exe");
        EXPECT_EQ(started[1], L"\"" + launcher_ + L"Appvoke.exe\" " + passed);
        // The recorded working folder has no backslash at its end, while launcher_ has one.
        EXPECT_EQ(started[2] + L"\\", launcher_);
    }
}

TEST_F(ShellAppvoke, AnyOtherSwitchStartsNothing) {
    ASSERT_TRUE(CopyFileW(Recorder().c_str(), (launcher_ + L"Appvoke.exe").c_str(), FALSE));
    // The last one is the switch that Setlauncher accepts; here the spelling with the missing
    // letter must be refused.
    for (const wchar_t* args : {L"", L"-ExecuteClip", L"/ExecuteClip now", L"/ExcuteNote"}) {
        std::string error;
        EXPECT_EQ(Run(args, &error), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // A program that does not start gives nothing to wait for, so a wrongly started one gets a
    // moment to leave its record before the check.
    testsupport::Pause(300);
    EXPECT_FALSE(testsupport::FileExists(out_));
}

}  // namespace
