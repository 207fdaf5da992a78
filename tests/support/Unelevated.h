#pragma once
#include <windows.h>

#include <string>

#include "TestSupport.h"
#include "framework/UniqueHandle.h"

// Every Wine process runs as an elevated administrator. An administrator's unelevated processes
// carry the same user's token with the Administrators group turned deny-only; these helpers
// make such a token, run a thread under it, or start a program with it (Wine honours both).
namespace testsupport {

// A primary token of this process's user with Administrators deny-only; empty on failure.
UniqueKernelHandle UnelevatedToken();

// Starts `exe` with `args` under UnelevatedToken().
bool StartUnelevated(Child& child, const std::wstring& exe, const std::wstring& args);
// Starts, waits and returns the exit code (0xFFFFFFFF when not started, STILL_ACTIVE on
// time-out).
DWORD RunUnelevatedAndWait(const std::wstring& exe, const std::wstring& args, DWORD ms = 20000);

// The calling thread impersonates the unelevated token while the object lives.
class UnelevatedThread {
public:
    UnelevatedThread();
    ~UnelevatedThread();
    UnelevatedThread(const UnelevatedThread&) = delete;
    UnelevatedThread& operator=(const UnelevatedThread&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

}  // namespace testsupport
