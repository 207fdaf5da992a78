/*
 * Makes a copy of this process's token in which the Administrators group can only deny access, and
 * uses it in two ways: to start a program, or to impersonate on the calling thread. Both ways go
 * through UnelevatedToken(), whose empty handle means failure at any step, so callers test it
 * before use.
 */
#include "Unelevated.h"

#include <cstdio>

namespace testsupport {

UniqueKernelHandle UnelevatedToken() {
    UniqueKernelHandle process;
    UniqueKernelHandle restricted;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, process.put()))
        return restricted;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &admins))
        return restricted;
    // CreateRestrictedToken reads this entry as a SID to disable, so the group stays in the token
    // but no longer grants access.
    SID_AND_ATTRIBUTES denyOnly{admins, 0};
    if (!CreateRestrictedToken(process.get(), 0, 1, &denyOnly, 0, nullptr, 0, nullptr, restricted.put()))
        restricted.reset();
    // The SID was allocated by AllocateAndInitializeSid, so it is freed here on success and
    // failure alike.
    FreeSid(admins);
    return restricted;
}

bool StartUnelevated(Child& child, const std::wstring& exe, const std::wstring& args) {
    UniqueKernelHandle token = UnelevatedToken();
    if (!token)
        return false;
    // CreateProcessAsUserW may write into the command line, hence a local string passed through
    // data().
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!args.empty())
        commandLine += L" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    // Under a loaded Wine server a start can fail once (seen on a program copied into place
    // a moment before); the error goes to the log and the start is tried again.
    for (int attempt = 1; attempt <= 3 && !child.started; ++attempt) {
        child.started = CreateProcessAsUserW(token.get(), exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                             nullptr, nullptr, &si, &child.pi) != FALSE;
        if (!child.started) {
            fwprintf(stderr, L"starting %ls unelevated failed (attempt %d, error %lu)\n", exe.c_str(), attempt,
                     GetLastError());
            Sleep(500);
        }
    }
    return child.started;
}

DWORD RunUnelevatedAndWait(const std::wstring& exe, const std::wstring& args, DWORD ms) {
    Child child;
    if (!StartUnelevated(child, exe, args))
        return 0xFFFFFFFF;
    return child.Wait(ms);
}

UnelevatedThread::UnelevatedThread() {
    UniqueKernelHandle token = UnelevatedToken();
    // Impersonation belongs to the calling thread, so the object must be destroyed on the thread
    // that made it.
    ok_ = token && ImpersonateLoggedOnUser(token.get());
}

UnelevatedThread::~UnelevatedThread() {
    if (ok_)
        RevertToSelf();
}

}  // namespace testsupport
