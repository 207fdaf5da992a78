// Stand-in for the taskbar-toolbar tool. It understands the four switches Snipora's installer
// steps pass: "/CreateShortCut" and "/DeleteShortCut" manage a Start-menu shortcut that starts
// Snipora with "/TaskBarButton"; the toolbar-item switches have nothing to do here. Every call
// is appended to "Toolbarist.log" in the temporary folder, so installs can be checked.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

#include "base/CommandLine.h"
#include "framework/ComHelpers.h"

namespace {

// Keeps the trailing backslash, so a file name can be appended directly; the result is empty when
// the path can't be read.
std::wstring OwnFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    const size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

// An empty result means the Start-menu folder was not found; both callers test for it before
// touching a file.
std::wstring ShortcutPath() {
    wchar_t* programs = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Programs, KF_FLAG_CREATE, nullptr, &programs)))
        path = std::wstring(programs) + L"\\Snipora.lnk";
    // Runs on failure too: the pointer is then null, which CoTaskMemFree ignores.
    CoTaskMemFree(programs);
    return path;
}

bool CreateShortcut() {
    // Declared before link and file, so it is destroyed after them and outlives both COM pointers.
    ComApartment com;
    if (!com.ok())
        return false;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))))
        return false;
    const std::wstring target = OwnFolder() + L"Snipora.exe";
    link->SetPath(target.c_str());
    link->SetArguments(L"/TaskBarButton");
    link->SetDescription(L"Snipora");
    ComPtr<IPersistFile> file;
    if (FAILED(link.As(&file)))
        return false;
    const std::wstring path = ShortcutPath();
    // Save replaces an existing shortcut, so repeating the switch is harmless.
    return !path.empty() && SUCCEEDED(file->Save(path.c_str(), TRUE));
}

// A shortcut that is already gone counts as deleted: a second call gets ERROR_FILE_NOT_FOUND and
// still returns true.
bool DeleteShortcut() {
    const std::wstring path = ShortcutPath();
    return !path.empty() && (DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND);
}

// Failures here are silent and leave the exit code alone.
void Log(std::wstring_view token, bool ok) {
    wchar_t temp[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, temp))
        return;
    const std::wstring path = std::wstring(temp) + L"Toolbarist.log";
    FILE* file = _wfopen(path.c_str(), L"a, ccs=UTF-8");
    if (!file)
        return;
    // The precision bounds the read, since a string_view need not end in a null character.
    fwprintf(file, L"%.*ls %ls\n", static_cast<int>(token.size()), token.data(), ok ? L"ok" : L"failed");
    fclose(file);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    const std::wstring_view token = cmdline::ExtractSwitch(commandLine ? commandLine : L"");
    bool ok = true;
    // The case numbers are positions in this list, so "/CreateShortCut" gives 2; reordering the
    // list means renumbering the cases.
    switch (cmdline::MatchSwitch(token, {L"/AddClipToolbarItem", L"/RemoveClipToolbarItem", L"/CreateShortCut",
                                         L"/DeleteShortCut"})) {
    case 0:
    case 1:
        break;
    case 2:
        ok = CreateShortcut();
        break;
    case 3:
        ok = DeleteShortcut();
        break;
    default:
        // Returns before Log, so an unrecognised switch adds no line.
        return 1;
    }
    Log(token, ok);
    return ok ? 0 : 1;
}
