/*
 * Answers questions about the process's rights and the active console session, and brings a window
 * to the foreground across input queues. Both administrator tests take the group's SID from
 * AdministratorsSid, but one lets AccessCheck judge a descriptor built on the spot while the other
 * searches the token's group list. The two foreground functions share one helper and differ in a
 * flag, and the test for one process name is the walk for several names with a count of one.
 */
#include "SessionHelpers.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "framework/UniqueHandle.h"

namespace {

// Owns the SID of the built-in Administrators group for one scope. When the allocation fails get()
// returns null, so callers test it before use.
class AdministratorsSid {
public:
    AdministratorsSid() {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                 &sid_);
    }
    ~AdministratorsSid() {
        if (sid_)
            FreeSid(sid_);
    }
    PSID get() const { return sid_; }

private:
    PSID sid_ = nullptr;
};

std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(towlower(c)); });
    return text;
}

void ForceForeground(HWND hwnd, bool raiseFirst) {
    HWND foreground = GetForegroundWindow();
    const DWORD foregroundThread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    const DWORD windowThread = GetWindowThreadProcessId(hwnd, nullptr);
    // A thread cannot be attached to itself, so a window of the foreground thread is activated
    // directly.
    if (foregroundThread == windowThread) {
        SetForegroundWindow(hwnd);
        SetActiveWindow(hwnd);
        return;
    }
    // While attached, both threads share one input state, so the activation below counts as coming
    // from the foreground thread. The matching detach must follow on every path, or the two queues
    // stay joined and a stall in one holds up the other.
    AttachThreadInput(foregroundThread, windowThread, TRUE);
    if (raiseFirst) {
        BringWindowToTop(hwnd);
        SetForegroundWindow(hwnd);
    } else {
        SetForegroundWindow(hwnd);
        BringWindowToTop(hwnd);
    }
    AttachThreadInput(foregroundThread, windowThread, FALSE);
}

}  // namespace

bool IsElevatedAdministrator() {
    UniqueKernelHandle token;
    // The thread token comes first, so an impersonating thread is judged by the identity it acts
    // under. Only ERROR_NO_TOKEN leads on to the process token; any other failure answers false.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE | TOKEN_QUERY, TRUE, token.put())) {
        if (GetLastError() != ERROR_NO_TOKEN ||
            !OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, token.put()))
            return false;
    }
    UniqueKernelHandle impersonation;
    // AccessCheck takes only impersonation tokens, and a process token is a primary one.
    if (!DuplicateToken(token.get(), SecurityImpersonation, impersonation.put()))
        return false;
    AdministratorsSid admins;
    if (!admins.get())
        return false;

    // ACCESS_ALLOWED_ACE already contains the first DWORD of the SID, hence the subtraction. With
    // two subauthorities the SID has 16 bytes: 8 + 12 + 16 - 4 = 32.
    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(admins.get()) - sizeof(DWORD);
    std::vector<BYTE> aclBuffer(aclSize);
    auto* acl = reinterpret_cast<ACL*>(aclBuffer.data());
    SECURITY_DESCRIPTOR sd{};
    constexpr DWORD kRead = 1, kWrite = 2;
    if (!InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) || !InitializeAcl(acl, aclSize, ACL_REVISION2) ||
        !AddAccessAllowedAce(acl, ACL_REVISION2, kRead | kWrite, admins.get()) ||
        !SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE) || !SetSecurityDescriptorOwner(&sd, admins.get(), FALSE) ||
        !SetSecurityDescriptorGroup(&sd, admins.get(), FALSE) || !IsValidSecurityDescriptor(&sd))
        return false;

    GENERIC_MAPPING mapping{kRead, kWrite, 0, kRead | kWrite};
    PRIVILEGE_SET privileges{};
    DWORD privilegesLength = sizeof(privileges);
    DWORD granted = 0;
    BOOL status = FALSE;
    if (!AccessCheck(&sd, impersonation.get(), kRead, &mapping, &privileges, &privilegesLength, &granted, &status))
        return false;
    // The return value of AccessCheck says that the check ran, status says whether access was
    // granted. A deny-only group does not match an allow entry, so an administrator's unelevated
    // token gives false here.
    return status != FALSE;
}

bool IsAdministratorsMember() {
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
        return false;
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size);
    if (size == 0)
        return false;
    std::vector<BYTE> buffer(size, 0);
    if (!GetTokenInformation(token.get(), TokenGroups, buffer.data(), size, &size))
        return false;
    AdministratorsSid admins;
    if (!admins.get())
        return false;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        // The attributes are not looked at, so a deny-only entry counts too.
        if (EqualSid(groups->Groups[i].Sid, admins.get()))
            return true;
    }
    return false;
}

void ForceForegroundRaiseFirst(HWND hwnd) {
    ForceForeground(hwnd, true);
}

void ForceForegroundActivateFirst(HWND hwnd) {
    ForceForeground(hwnd, false);
}

bool IsActiveConsoleSession() {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
        return false;
    return session == WTSGetActiveConsoleSessionId();
}

bool IsProcessInConsoleSession(const wchar_t* name) {
    return FirstProcessInConsoleSession(&name, 1) == 0;
}

int FirstProcessInConsoleSession(const wchar_t* const* names, int count) {
    const DWORD console = WTSGetActiveConsoleSessionId();
    std::vector<std::wstring> wanted;
    for (int i = 0; i < count; ++i)
        wanted.push_back(Lower(names[i] ? names[i] : L""));
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return -1;
    int best = -1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        const std::wstring exe = Lower(entry.szExeFile);
        // Once a name has matched, only names before it are tried. With best at 2, later processes
        // are compared with names 0 and 1 only.
        for (int i = 0; i < count && (best < 0 || i < best); ++i) {
            if (exe.find(wanted[static_cast<size_t>(i)]) == std::wstring::npos)
                continue;
            DWORD session = 0;
            if (ProcessIdToSessionId(entry.th32ProcessID, &session) && session == console)
                best = i;
            // A later name matching this process could not improve the answer: the session is the
            // same and the index higher.
            break;
        }
        if (best == 0)
            break;
    }
    return best;
}
