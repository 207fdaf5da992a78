/*
 * Puts the fake servers' DLLs into the registry under HKEY_LOCAL_MACHINE, steers them through
 * environment variables and two temporary files, and turns their log back into text for the tests.
 * The two registration classes act in their constructors and undo it in their destructors, so an
 * object must outlive the calls it is meant to catch. FakeSession sets variables of this process,
 * and a child copies them when it starts, so settings must be made before the program under test
 * is launched. The log and the task store are read from disk again on each request.
 */
#include "FakeServers.h"

#include <objbase.h>

#include <shobjidl.h>
#include <taskschd.h>

#include "TestSupport.h"
#include "common/PackageManagerAbi.h"
#include "framework/UniqueHandle.h"

namespace fakes {

namespace {

// The text form is 38 characters with its braces, plus the null, so 64 are enough. The braces are
// wanted: keys under CLSID are named that way.
std::wstring GuidText(const GUID& guid) {
    wchar_t text[64] = {};
    StringFromGUID2(guid, text, 64);
    return text;
}

// A null name reads the key's default value. A missing value, one that is not text and one too
// long for the buffer all come back as an empty string.
std::wstring ReadString(HKEY key, const wchar_t* name) {
    wchar_t value[1024] = {};
    // One character is held back because text in the registry need not end in a null; the zeroed
    // array then supplies the end.
    DWORD size = sizeof(value) - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    return value;
}

// The size is in bytes and counts the closing null: "abc" is written as (3 + 1) * 2 = 8 bytes.
void WriteString(HKEY key, const wchar_t* name, const std::wstring& value) {
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void WriteNumber(HKEY key, const wchar_t* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// UTF-16 needs at most one unit for each UTF-8 byte, so the byte count is a large enough buffer
// and the returned count trims it. Empty input gives 0 and so an empty string.
std::wstring Utf16(const std::string& bytes) {
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                        text.data(), static_cast<int>(text.size()))));
    return text;
}

// One UTF-16 unit becomes at most three bytes, and a surrogate pair four for its two units, so
// three per unit is enough room.
std::string Utf8(const std::wstring& text) {
    std::string bytes(text.size() * 3 + 1, '\0');
    bytes.resize(
        static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, nullptr)));
    return bytes;
}

// The process id separates test programs that run at the same time, the counter the files of one
// program: in process 1234 the first call with "log" ends in snip-fake-1234-1.log.
std::wstring TempFile(const wchar_t* kind) {
    static int counter = 0;
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"snip-fake-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter) + L"." + kind;
}

void WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file)
        WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// One logged field back to its text: \\, \t, \n and \r were escaped by the fake.
std::wstring Unescape(const std::wstring& field) {
    std::wstring out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash at the very end has no partner and is kept as it is.
        if (field[i] != L'\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        // Takes both characters of an escape in one step. An escaped backslash followed by the
        // letter t must give a backslash and a t; replacing one kind of escape after the other
        // could read a tab there.
        const wchar_t next = field[++i];
        out += next == L't' ? L'\t' : next == L'n' ? L'\n' : next == L'r' ? L'\r' : next;
    }
    return out;
}

constexpr wchar_t kWineTaskService[] = L"C:\\windows\\system32\\taskschd.dll";

// Relies on the file names returned by the four functions below, which all contain "fake_"; a fake
// DLL named differently would not be recognised as a leftover.
bool IsFake(const std::wstring& server) {
    return server.find(L"fake_") != std::wstring::npos;
}

}  // namespace

// The task service's key is repaired and not deleted, because Wine has a server of its own there;
// it is rewritten only when it names a fake. The other classes are removed. Results are ignored,
// since a key that does not exist is the normal case.
void RemoveLeftoverRegistrations() {
    const std::wstring classes = L"Software\\Classes\\CLSID\\";
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (classes + GuidText(CLSID_TaskScheduler) + L"\\InprocServer32").c_str(), 0,
                      KEY_READ | KEY_WRITE | KEY_WOW64_64KEY, key.put()) == ERROR_SUCCESS &&
        IsFake(ReadString(key.get(), nullptr)))
        WriteString(key.get(), nullptr, kWineTaskService);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (classes + GuidText(CLSID_ApplicationActivationManager)).c_str());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (classes + GuidText(CLSID_AppVisibility)).c_str());
    RegDeleteKeyExW(
        HKEY_LOCAL_MACHINE,
        (std::wstring(L"Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\") + winrtabi::kPackageManagerClass)
            .c_str(),
        KEY_WOW64_64KEY, 0);
}

std::wstring TaskServiceDll() {
    return testsupport::TestFolder() + L"fake_taskschd.dll";
}
std::wstring PackageManagerDll() {
    return testsupport::TestFolder() + L"fake_packagemanager.dll";
}
std::wstring ActivationManagerDll() {
    return testsupport::TestFolder() + L"fake_activation.dll";
}
std::wstring AppVisibilityDll() {
    return testsupport::TestFolder() + L"fake_appvisibility.dll";
}

// The old server and threading model have to be read before they are overwritten, as the
// destructor has no other source for them.
ClassRegistration::ClassRegistration(const CLSID& clsid, const std::wstring& dll)
    : key_(L"Software\\Classes\\CLSID\\" + GuidText(clsid)) {
    const std::wstring server = key_ + L"\\InprocServer32";
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, server.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.put()) == ERROR_SUCCESS) {
        existed_ = true;
        server_ = ReadString(key.get(), nullptr);
        threadingModel_ = ReadString(key.get(), L"ThreadingModel");
        // A run that ended without restoring left a fake in place: Wine's server is the one
        // to come back.
        if (IsFake(server_))
            server_ = kWineTaskService;
    }
    // Closes the handle opened for reading before the same variable receives the one for writing.
    key.reset();
    // Opens the key if it exists and creates it otherwise, with any missing level above it, so one
    // call serves both cases.
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, server.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, key.put(),
                    nullptr);
    WriteString(key.get(), nullptr, dll);
    WriteString(key.get(), L"ThreadingModel", L"Both");
}

ClassRegistration::~ClassRegistration() {
    // Deletes the class's whole key, which takes the InprocServer32 key below it along.
    if (!existed_) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str());
        return;
    }
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (key_ + L"\\InprocServer32").c_str(), 0, KEY_WRITE | KEY_WOW64_64KEY,
                      key.put()) != ERROR_SUCCESS)
        return;
    WriteString(key.get(), nullptr, server_);
    WriteString(key.get(), L"ThreadingModel", threadingModel_);
}

// Keeps nothing of an earlier registration: the destructor deletes the key in any case.
RuntimeClassRegistration::RuntimeClassRegistration(const wchar_t* name, const std::wstring& dll)
    : key_(std::wstring(L"Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\") + name) {
    UniqueRegKey key;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, key.put(),
                    nullptr);
    WriteString(key.get(), L"DllPath", dll);
    WriteNumber(key.get(), L"ActivationType", 0);  // in-process
    WriteNumber(key.get(), L"Threading", 0);       // both
}

RuntimeClassRegistration::~RuntimeClassRegistration() {
    // This call deletes only a key without subkeys, which is enough because the constructor writes
    // nothing but values.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), KEY_WOW64_64KEY, 0);
}

FakeSession::FakeSession() : log_(TempFile(L"log")), store_(TempFile(L"tasks")) {
    // Process ids are used again, so a file of the same name may remain from an earlier run; its
    // lines would appear as calls or tasks of this test.
    DeleteFileW(log_.c_str());
    DeleteFileW(store_.c_str());
    SetEnvironmentVariableW(L"SNIP_FAKE_LOG", log_.c_str());
    SetEnvironmentVariableW(L"SNIP_FAKE_TASKS", store_.c_str());
    // Passing null removes the variable, so nothing inherited from the surrounding environment
    // makes a call fail or adds a package.
    SetEnvironmentVariableW(L"SNIP_FAKE_FAIL", nullptr);
    SetEnvironmentVariableW(L"SNIP_FAKE_PACKAGES", nullptr);
}

FakeSession::~FakeSession() {
    for (const wchar_t* name : {L"SNIP_FAKE_LOG", L"SNIP_FAKE_TASKS", L"SNIP_FAKE_FAIL", L"SNIP_FAKE_PACKAGES"})
        SetEnvironmentVariableW(name, nullptr);
    DeleteFileW(log_.c_str());
    DeleteFileW(store_.c_str());
}

// Replaces the earlier list and does not add to it; an empty string lifts all requested failures.
void FakeSession::FailCalls(const std::wstring& names) {
    SetEnvironmentVariableW(L"SNIP_FAKE_FAIL", names.empty() ? nullptr : names.c_str());
}

void FakeSession::SetPackages(const std::wstring& families) {
    SetEnvironmentVariableW(L"SNIP_FAKE_PACKAGES", families.c_str());
}

void FakeSession::SetTaskStore(const std::wstring& lines) {
    WriteWholeFile(store_, Utf8(lines));
}

std::wstring FakeSession::TaskStore() const {
    return Utf16(testsupport::ReadFileBytes(store_));
}

std::vector<std::wstring> FakeSession::Calls() const {
    std::vector<std::wstring> calls;
    const std::wstring text = Utf16(testsupport::ReadFileBytes(log_));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring call;
        size_t field = start;
        // "<=" lets an empty last field count. In a line "X" plus tab, end is 2 and the second
        // round starts at 2, giving "X|", so an empty argument stays visible.
        while (field <= end) {
            size_t tab = text.find(L'\t', field);
            // The search runs on into the following lines, so a tab found beyond this line's end
            // is cut back to that end.
            if (tab == std::wstring::npos || tab > end)
                tab = end;
            if (!call.empty() || field > start)
                call += L'|';
            // Unescaping comes after splitting; the other way round a tab inside an argument would
            // look like a separator.
            call += Unescape(text.substr(field, tab - field));
            field = tab + 1;
        }
        calls.push_back(call);
        start = end + 1;
    }
    return calls;
}

// Compares with the joined text, so a prefix may reach past the name into the arguments, as
// "Service.GetFolder|" followed by the start of a path does.
std::vector<std::wstring> FakeSession::Calls(const std::wstring& prefix) const {
    std::vector<std::wstring> matching;
    for (const std::wstring& call : Calls())
        if (call.compare(0, prefix.size(), prefix) == 0)
            matching.push_back(call);
    return matching;
}

// SNIP_FAKE_LOG still names the same path, so the calls that follow are logged there.
void FakeSession::ClearCalls() {
    DeleteFileW(log_.c_str());
}

}  // namespace fakes
