// The suite's MSI package installed and removed silently by the system's msiexec, in a Wine
// prefix of its own (run-installer-tests makes it and sets the environment):
//   SNIP_MSI, SNIP_MSI_VERSION              the package of this build and its version
//   SNIP_MSI_OLDER, SNIP_MSI_OLDER_VERSION  the same deliverables packaged with an older version
//   SNIP_MSI_STAGE                          the staged deliverables the package was built from
// Every case starts and ends with the suite removed.
#include <gtest/gtest.h>
#include <windows.h>
#include <msi.h>
#include <taskschd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FakeServers.h"
#include "TestSupport.h"
#include "common/RegistryNames.h"
#include "framework/WindowSearch.h"

namespace {

constexpr wchar_t kUpgradeCode[] = L"{4E3C2A71-6B0D-4F55-9C1E-58A4D2B7C903}";

std::wstring Env(const wchar_t* name) {
    wchar_t value[1024] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length && length < 1024 ? std::wstring(value, length) : std::wstring();
}

std::wstring Expand(const wchar_t* text) {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = ExpandEnvironmentStringsW(text, value, MAX_PATH);
    return length && length <= MAX_PATH ? std::wstring(value) : std::wstring();
}

std::wstring DrenFolder() {
    return Expand(L"%ProgramFiles%\\Dren\\");
}

std::wstring InstalledSnipora() {
    return DrenFolder() + L"Snipora\\Snipora.exe";
}

std::wstring TempFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return temp;
}

std::string ToolbaristLog() {
    return testsupport::ReadFileBytes(TempFolder() + L"Toolbarist.log");
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// msiexec with `arguments`; its exit code.
DWORD Msiexec(const std::wstring& arguments) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    return testsupport::RunAndWait(std::wstring(system) + L"\\msiexec.exe", arguments, 180000);
}

DWORD Install(const std::wstring& package) {
    return Msiexec(L"/i \"" + package + L"\" /qn");
}

// The installed products of the suite (all versions), by product code.
std::vector<std::wstring> InstalledProducts() {
    std::vector<std::wstring> products;
    wchar_t code[39] = {};
    for (DWORD i = 0; MsiEnumRelatedProductsW(kUpgradeCode, 0, i, code) == ERROR_SUCCESS; ++i)
        products.emplace_back(code);
    return products;
}

std::wstring ProductInfo(const std::wstring& product, const wchar_t* property) {
    wchar_t value[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    return MsiGetProductInfoW(product.c_str(), property, value, &length) == ERROR_SUCCESS ? value : L"";
}

struct ArpEntry {
    std::wstring key, version, publisher;
};

// The entries of the list of installed programs that show the suite.
std::vector<ArpEntry> ArpEntries() {
    std::vector<ArpEntry> entries;
    HKEY uninstall = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                      KEY_READ | KEY_WOW64_64KEY, &uninstall) != ERROR_SUCCESS)
        return entries;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = 256;
        if (RegEnumKeyExW(uninstall, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        auto value = [&](const wchar_t* valueName) {
            wchar_t text[256] = {};
            DWORD size = sizeof(text) - sizeof(wchar_t);
            return RegGetValueW(uninstall, name, valueName, RRF_RT_REG_SZ, nullptr, text, &size) == ERROR_SUCCESS
                       ? std::wstring(text)
                       : std::wstring();
        };
        if (value(L"DisplayName") == L"Snipwerk")
            entries.push_back({name, value(L"DisplayVersion"), value(L"Publisher")});
    }
    RegCloseKey(uninstall);
    return entries;
}

// The files below `folder`, as paths relative to it.
void ListFiles(const std::wstring& folder, const std::wstring& relative, std::vector<std::wstring>& files) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + relative + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder, relative + name + L"\\", files);
        else
            files.push_back(relative + name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

std::vector<std::wstring> StagedFiles() {
    std::vector<std::wstring> files;
    ListFiles(Env(L"SNIP_MSI_STAGE") + L"\\", L"", files);
    return files;
}

// The version file read as the About dialog reads its first line (a narrow text file, at most
// 99 characters up to the first line feed) and as start-up reads the installed version (an
// initialisation file, section InstallationInfo, key Version).
struct VersionFile {
    std::string firstLine;
    std::wstring installed;
};

VersionFile ReadVersionFile() {
    VersionFile result;
    const std::wstring path = Expand(L"%programfiles%\\Dren\\Snipora\\Version.txt");
    if (FILE* file = _wfopen(path.c_str(), L"rt")) {
        char line[100] = {};
        if (fgets(line, sizeof(line), file)) {
            result.firstLine = line;
            const size_t end = result.firstLine.find('\n');
            if (end != std::string::npos)
                result.firstLine.resize(end);
        }
        fclose(file);
    }
    wchar_t installed[255] = {};
    GetPrivateProfileStringW(L"InstallationInfo", L"Version", L"", installed, 255, path.c_str());
    result.installed = installed;
    return result;
}

std::wstring ProcessImage(DWORD processId) {
    std::wstring image;
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)) {
        wchar_t path[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        if (QueryFullProcessImageNameW(process, 0, path, &length))
            image.assign(path, length);
        CloseHandle(process);
    }
    return image;
}

void Xdo(const std::wstring& args) {
    testsupport::RunUnix(L"/usr/bin/xdotool " + args);
}

class Installer : public testing::Test {
protected:
    void SetUp() override {
        package_ = Env(L"SNIP_MSI");
        version_ = Env(L"SNIP_MSI_VERSION");
        ASSERT_FALSE(package_.empty()) << "run through run-installer-tests";
        ASSERT_TRUE(testsupport::FileExists(package_)) << std::string(package_.begin(), package_.end());
        RemoveSuite();
        DeleteFileW((TempFolder() + L"Toolbarist.log").c_str());
    }
    void TearDown() override { RemoveSuite(); }

    static void RemoveSuite() {
        for (const std::wstring& product : InstalledProducts())
            Msiexec(L"/x " + product + L" /qn");
    }

    // No file of the package is left, and the folders are gone.
    static void ExpectNothingOfOursLeft() {
        for (const std::wstring& file : StagedFiles())
            EXPECT_FALSE(testsupport::FileExists(DrenFolder() + file)) << std::string(file.begin(), file.end());
        EXPECT_EQ(GetFileAttributesW(DrenFolder().c_str()), INVALID_FILE_ATTRIBUTES) << "the Dren folder is left";
        EXPECT_TRUE(InstalledProducts().empty());
        EXPECT_TRUE(ArpEntries().empty());
    }

    std::wstring package_, version_;
    fakes::FakeSession fakes_;
    fakes::ClassRegistration tasks_{CLSID_TaskScheduler, fakes::TaskServiceDll()};
};

TEST_F(Installer, SilentInstallPlacesTheSuiteAndTheInstalledSniporaClipsUntilTheRemoval) {
    testsupport::DeleteRegistryTree(regnames::kRoot);
    ASSERT_EQ(Install(package_), 0u);

    // Every staged file, byte for byte, under "%ProgramFiles%\Dren\".
    const std::vector<std::wstring> staged = StagedFiles();
    ASSERT_GE(staged.size(), 6u);
    for (const std::wstring& file : staged) {
        EXPECT_EQ(testsupport::ReadFileBytes(DrenFolder() + file),
                  testsupport::ReadFileBytes(Env(L"SNIP_MSI_STAGE") + L"\\" + file))
            << std::string(file.begin(), file.end());
    }
    const VersionFile versionFile = ReadVersionFile();
    EXPECT_EQ(std::wstring(versionFile.firstLine.begin(), versionFile.firstLine.end()), version_);
    EXPECT_EQ(versionFile.installed, version_);

    // One entry in the list of installed programs, with publisher, version and icon.
    const std::vector<ArpEntry> entries = ArpEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].version, version_);
    EXPECT_EQ(entries[0].publisher, L"Dren Corporation");
    const std::vector<std::wstring> products = InstalledProducts();
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(MsiQueryProductStateW(products[0].c_str()), INSTALLSTATE_DEFAULT);
    const std::wstring icon = ProductInfo(products[0], INSTALLPROPERTY_PRODUCTICON);
    EXPECT_TRUE(!icon.empty() && testsupport::FileExists(icon)) << std::string(icon.begin(), icon.end());

    // Snipora's "/Install" ran: the note app's id is stored and the toolbar tool was called with
    // both install switches (Snipora does not wait for it).
    wchar_t noteId[128] = {};
    DWORD size = sizeof(noteId) - sizeof(wchar_t);
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, regnames::kSetting, regnames::kNoteAnytimeId, RRF_RT_REG_SZ, nullptr,
                           noteId, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(noteId, regnames::kNoteAnytimeIdDefault);
    EXPECT_TRUE(testsupport::WaitFor(
        [] { return Contains(ToolbaristLog(), "/AddClipToolbarItem ok") && Contains(ToolbaristLog(), "/CreateShortCut ok"); },
        15000))
        << ToolbaristLog();

    // Snipora started from the installed path becomes resident and clips: the first start
    // freezes the screen at once, a drag cuts a rectangle, the editor opens.
    testsupport::Child resident;
    ASSERT_TRUE(testsupport::Start(resident, InstalledSnipora(), L""));
    HWND clip = nullptr;
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return (clip = winsearch::FindTopLevelWindowWithProp(L"Snipora_ClipWindow")) && IsWindowVisible(clip); },
        20000));
    DWORD owner = 0;
    GetWindowThreadProcessId(clip, &owner);
    EXPECT_EQ(owner, GetProcessId(resident.pi.hProcess));
    EXPECT_EQ(lstrcmpiW(ProcessImage(owner).c_str(), InstalledSnipora().c_str()), 0);
    Xdo(L"mousemove 200 150");
    Xdo(L"mousedown 1");
    for (const POINT p : {POINT{260, 200}, POINT{350, 300}, POINT{500, 400}}) {
        Xdo(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y));
        Sleep(30);
    }
    Xdo(L"mouseup 1");
    EXPECT_TRUE(testsupport::WaitFor([] { return winsearch::FindTopLevelWindowWithProp(L"Snipora_EditWindow"); }, 20000))
        << "the installed Snipora did not open its editor";

    // Removal while the resident copy shows its editor: "/HaltAll" ends it, both removal steps
    // run (Snipora's, elevated, deletes its tasks), nothing of ours is left, the user's
    // settings stay.
    fakes_.ClearCalls();
    ASSERT_EQ(Msiexec(L"/x \"" + package_ + L"\" /qn"), 0u);
    EXPECT_EQ(resident.Wait(5000), 0u) << "the resident copy outlived the removal";
    EXPECT_EQ(winsearch::FindTopLevelWindowWithProp(L"Snipora_EditWindow"), nullptr);
    const std::string log = ToolbaristLog();
    EXPECT_TRUE(Contains(log, "/RemoveClipToolbarItem ok") && Contains(log, "/DeleteShortCut ok")) << log;
    bool deletedNoteTask = false;
    for (const std::wstring& call : fakes_.Calls(L"Folder.DeleteTask"))
        deletedNoteTask = deletedNoteTask || call.find(L"|Excute Note Anytime|") != std::wstring::npos;
    EXPECT_TRUE(deletedNoteTask) << "Snipora's \"/UnInstall\" did not run elevated";
    ExpectNothingOfOursLeft();
    HKEY settings = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, regnames::kSetting, 0, KEY_READ, &settings), ERROR_SUCCESS)
        << "the user's settings went with the programs";
    if (settings)
        RegCloseKey(settings);
}

TEST_F(Installer, NewerPackageReplacesAnOlderOneWithOneEntry) {
    const std::wstring older = Env(L"SNIP_MSI_OLDER");
    const std::wstring olderVersion = Env(L"SNIP_MSI_OLDER_VERSION");
    ASSERT_TRUE(testsupport::FileExists(older));
    ASSERT_EQ(Install(older), 0u);
    ASSERT_EQ(ArpEntries().size(), 1u);
    EXPECT_EQ(ArpEntries()[0].version, olderVersion);
    EXPECT_EQ(ReadVersionFile().installed, olderVersion);
    const std::wstring olderProduct = InstalledProducts().at(0);

    ASSERT_EQ(Install(package_), 0u);
    const std::vector<ArpEntry> entries = ArpEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].version, version_);
    const std::vector<std::wstring> products = InstalledProducts();
    ASSERT_EQ(products.size(), 1u);
    EXPECT_NE(products[0], olderProduct);
    EXPECT_EQ(MsiQueryProductStateW(olderProduct.c_str()), INSTALLSTATE_UNKNOWN);
    const VersionFile versionFile = ReadVersionFile();
    EXPECT_EQ(std::wstring(versionFile.firstLine.begin(), versionFile.firstLine.end()), version_);
    EXPECT_EQ(versionFile.installed, version_);
    for (const std::wstring& file : StagedFiles())
        EXPECT_TRUE(testsupport::FileExists(DrenFolder() + file)) << std::string(file.begin(), file.end());

    // The older package does not go over the newer one.
    EXPECT_NE(Install(older), 0u);
    ASSERT_EQ(ArpEntries().size(), 1u);
    EXPECT_EQ(ArpEntries()[0].version, version_);

    ASSERT_EQ(Msiexec(L"/x " + products[0] + L" /qn"), 0u);
    ExpectNothingOfOursLeft();
}

// The launcher's own steps, once the package carries it: "/Install" asks the task service for
// the logon task "Orvo Clip", "/UnInstall" removes it again.
TEST_F(Installer, LauncherStepsRegisterAndRemoveItsLogonTask) {
    if (!testsupport::FileExists(Env(L"SNIP_MSI_STAGE") + L"\\Orvo Clip\\OrvoClip.exe"))
        GTEST_SKIP() << "the package carries no launcher yet";
    ASSERT_EQ(Install(package_), 0u);
    EXPECT_NE(fakes_.TaskStore().find(L"\\Orvo Clip\t"), std::wstring::npos) << "no logon task";
    ASSERT_EQ(Msiexec(L"/x \"" + package_ + L"\" /qn"), 0u);
    EXPECT_EQ(fakes_.TaskStore().find(L"\\Orvo Clip\t"), std::wstring::npos) << "the logon task is left";
    ExpectNothingOfOursLeft();
}

}  // namespace
