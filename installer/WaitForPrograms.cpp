// Run by the package during a removal, from Snipora's folder: waits until no other process runs
// a program from the folder given on the command line, at most the given milliseconds (default
// 30000).
//
// Why: "/HaltAll" only signals the resident copies, which end on their own threads a moment
// later, and Snipora's "/UnInstall" starts Toolbarist without waiting for it. A program file
// still running when RemoveFiles comes is left behind (Wine refuses to delete it; Windows
// deletes it only at the next restart). The removal never fails because of this program: it
// always ends with 0.
//
//   WaitForPrograms.exe "C:\Program Files\Dren\" [milliseconds]
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cwchar>
#include <iterator>
#include <set>
#include <string>

namespace {

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
    return path.size() > folder.size() &&
           CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// The file names of the programs below `folder`, upper-cased.
void CollectProgramNames(const std::wstring& folder, std::set<std::wstring>& names) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CollectProgramNames(folder + name + L"\\", names);
        } else if (name.size() > 4 && lstrcmpiW(name.c_str() + name.size() - 4, L".exe") == 0) {
            std::wstring upper = name;
            CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
            names.insert(upper);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// Whether some process other than this one runs an executable file below `folder`. A process
// that is still starting has no image path yet (Wine reports it only once the process has
// initialised): such a process counts when its file name is one of ours.
bool ProgramRunsFrom(const std::wstring& folder, const std::set<std::wstring>& names) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId() || entry.th32ProcessID == 0)
            continue;
        bool known = false;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (process) {
            wchar_t image[MAX_PATH * 2] = {};
            DWORD length = static_cast<DWORD>(std::size(image));
            if (QueryFullProcessImageNameW(process, 0, image, &length) && length > 0) {
                known = true;
                found = StartsWithFolder(std::wstring(image, length), folder);
            }
            CloseHandle(process);
        }
        if (!known) {
            std::wstring upper = entry.szExeFile;
            CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
            found = names.count(upper) != 0;
        }
    }
    CloseHandle(snapshot);
    return found;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2 || !argv[1][0]) {
        LocalFree(argv);
        return 0;
    }
    std::wstring folder = argv[1];
    if (folder.back() != L'\\')
        folder += L'\\';
    DWORD limit = 30000;
    if (argc >= 3) {
        wchar_t* end = nullptr;
        const unsigned long value = std::wcstoul(argv[2], &end, 10);
        if (end && !*end && value <= 600000)
            limit = static_cast<DWORD>(value);
    }
    LocalFree(argv);

    std::set<std::wstring> names;
    CollectProgramNames(folder, names);
    // A program may start another one and end (Snipora's "/UnInstall" starts Toolbarist twice):
    // the folder counts as free once no program of it has run for half a second.
    const ULONGLONG start = GetTickCount64();
    ULONGLONG freeSince = start;
    bool wasFree = false;
    while (GetTickCount64() - start < limit) {
        const ULONGLONG now = GetTickCount64();
        if (ProgramRunsFrom(folder, names)) {
            wasFree = false;
        } else if (!wasFree) {
            wasFree = true;
            freeSince = now;
        } else if (now - freeSince >= 500) {
            break;
        }
        Sleep(50);
    }
    return 0;
}
