/*
 * Helpers for tests that start programs, wait for them and look at what they leave in files and
 * the process list. Windows programs are held by a Child, which ends them at the latest when it is
 * destroyed, while Unix commands are followed through a marker file under /tmp. A program that
 * cannot be started shows as false or 0xFFFFFFFF, and one that outlasts its wait as STILL_ACTIVE.
 */
#include "TestSupport.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <memory>

#include "framework/GdiplusSession.h"
#include "framework/UniqueHandle.h"

namespace testsupport {

std::wstring TestFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring BinFolder() {
    return TestFolder() + L"..\\bin\\";
}

Child::~Child() {
    if (started) {
        Kill();
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

DWORD Child::Wait(DWORD ms) {
    if (!started)
        return 0xFFFFFFFF;
    if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return code;
}

void Child::Kill() {
    if (started && WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 99);
        // TerminateProcess only starts the end of the process; the wait lets it finish before the
        // caller goes on.
        WaitForSingleObject(pi.hProcess, 5000);
    }
}

bool Start(Child& child, const std::wstring& exe, const std::wstring& args) {
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!args.empty())
        commandLine += L" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    // CreateProcessW may write to the command line, so it gets the string's own buffer.
    child.started = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                   &child.pi) != FALSE;
    return child.started;
}

DWORD RunAndWait(const std::wstring& exe, const std::wstring& args, DWORD ms) {
    Child child;
    if (!Start(child, exe, args))
        return 0xFFFFFFFF;
    // On a timeout the caller gets STILL_ACTIVE, and the destructor of child then ends the
    // program.
    return child.Wait(ms);
}

bool StartObserveChild(Child& child,
                       const wchar_t* mode,
                       const std::wstring& readyEvent,
                       const std::wstring& report,
                       const std::wstring& exe) {
    const std::wstring original = TestFolder() + L"observe_child.exe";
    if (!exe.empty() && !CopyFileW(original.c_str(), exe.c_str(), FALSE))
        return false;
    // The event exists under its name before the child starts, so the child can open it at once.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyEvent.c_str());
    // The result is also false when the child started but did not signal within 20 s; child still
    // holds the process then and ends it later.
    const bool started = Start(child, exe.empty() ? original : exe,
                               std::wstring(mode) + L" 0 " + readyEvent + L" \"" + report + L"\"") &&
                         WaitForSingleObject(ready, 20000) == WAIT_OBJECT_0;
    if (ready)
        CloseHandle(ready);
    return started;
}

std::wstring UniqueHostPath(const wchar_t* stem) {
    // Made once per process from the letters and digits of the display name (":99" gives "99"),
    // the process id and the performance counter at the first call, so test programs running side
    // by side get different paths.
    static const std::wstring session = [] {
        wchar_t display[64] = {};
        GetEnvironmentVariableW(L"DISPLAY", display, 64);
        std::wstring text;
        for (const wchar_t* c = display; *c; ++c)
            if (iswalnum(*c))
                text += *c;
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        return text + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(static_cast<unsigned long long>(now.QuadPart));
    }();
    // Atomic, so that threads calling at once get different numbers.
    static std::atomic<unsigned> counter{0};
    return L"/tmp/" + std::wstring(stem) + L"-" + session + L"-" + std::to_wstring(++counter);
}

DWORD RunUnix(const std::wstring& commandLine, DWORD ms) {
    // Wine starts native programs directly (the Unix root is drive Z), but a wait on such a
    // process can return before it ended. So the command runs under sh, which writes its exit
    // code to a marker file when it is done, and the marker is what we wait for.
    const std::wstring marker = UniqueHostPath(L"snipwerk-run");
    const std::wstring windowsMarker = WindowsPathOf(marker);
    DeleteFileW(windowsMarker.c_str());
    // The command becomes one quoted argument of sh: its own quotes are escaped for the
    // Windows command-line rules that Wine uses to build the program's arguments.
    std::wstring quoted;
    for (wchar_t c : commandLine) {
        if (c == L'"')
            quoted += L'\\';
        quoted += c;
    }
    // The exit code goes to a .part file that mv then renames, so the marker appears only with its
    // content complete; an empty marker would be read as exit code 0.
    std::wstring line = L"Z:\\bin\\sh -c \"" + quoted + L"; echo $? > " + marker + L".part && mv " + marker +
                        L".part " + marker + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 0xFFFFFFFF;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    DWORD code = STILL_ACTIVE;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps. If the time runs out, code is
    // still STILL_ACTIVE and the command is not stopped.
    while (GetTickCount() - start < ms) {
        if (FileExists(windowsMarker)) {
            code = static_cast<DWORD>(std::atoi(ReadFileBytes(windowsMarker).c_str()));
            DeleteFileW(windowsMarker.c_str());
            break;
        }
        Sleep(5);
    }
    return code;
}

std::wstring WindowsPathOf(const std::wstring& unixPath) {
    std::wstring path = L"Z:" + unixPath;
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    return path;
}

void DeleteRegistryTree(const wchar_t* subkey) {
    RegDeleteTreeW(HKEY_CURRENT_USER, subkey);
    RegDeleteKeyExW(HKEY_CURRENT_USER, subkey, KEY_WOW64_64KEY, 0);
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFileBytes(const std::wstring& path) {
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    UniqueFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::wstring TempFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return folder;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id, DWORD flags) {
    wchar_t* path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, flags, nullptr, &path)))
        result = path;
    // The path is freed on failure too, as SHGetKnownFolderPath asks; a null pointer is fine here.
    CoTaskMemFree(path);
    return result;
}

std::vector<DWORD> ProcessIdsOf(const wchar_t* exeName) {
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set.
    entry.dwSize = sizeof(entry);
    // Names are compared without regard to case and hold no folder, so programs of the same name
    // in other places match too.
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, exeName) == 0)
            ids.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return ids;
}

std::wstring WindowText(HWND hwnd) {
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, 512);
    return text;
}

bool DecodeBase64(std::wstring_view text, std::string* bytes) {
    auto value = [](wchar_t c) {
        return c >= L'A' && c <= L'Z'   ? c - L'A'
               : c >= L'a' && c <= L'z' ? c - L'a' + 26
               : c >= L'0' && c <= L'9' ? c - L'0' + 52
               : c == L'+'              ? 62
               : c == L'/'              ? 63
                                        : -1;
    };
    // This test comes before clear(), so a wrong length leaves bytes untouched, while a bad
    // character found later leaves what was decoded so far. An empty text gives true and no bytes.
    if (text.size() % 4)
        return false;
    bytes->clear();
    // bits gathers six bits per character, and count tells how many are still waiting. For "QQ==",
    // 16 and 16 give 1040 with 12 bits; 1040 >> 4 is 65, 'A', and the 4 bits left are dropped at
    // the padding.
    unsigned bits = 0, count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'=') {
            // Padding may only fill the last two places, and after a first = only another may
            // follow: QQ== and QUI= pass, QQ=A does not.
            if (i + 2 < text.size() || (i + 1 < text.size() && text[i + 1] != L'='))
                return false;
            break;
        }
        const int v = value(text[i]);
        if (v < 0)
            return false;
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            *bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return true;
}

namespace {
// Held by pointer so that GDI+ starts and stops with the suite and not with the program's static
// objects.
std::unique_ptr<GdiplusSession> g_suiteGdiplus;
}  // namespace

void GdiplusSuite::SetUpTestSuite() {
    g_suiteGdiplus = std::make_unique<GdiplusSession>();
}

void GdiplusSuite::TearDownTestSuite() {
    g_suiteGdiplus.reset();
}

}  // namespace testsupport
