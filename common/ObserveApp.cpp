#include "ObserveApp.h"

#include <aclapi.h>

#include <initializer_list>
#include <cstring>
#include <cwchar>
#include <new>

#include "framework/Boundary.h"

namespace {

// A security descriptor for the shared objects: Everyone may do anything except change the
// object's security (deny WRITE_DAC | WRITE_OWNER first, then allow GENERIC_ALL), so any
// process of any user or integrity level can open, wait on and signal them.
class OpenToEveryoneSecurity {
public:
    OpenToEveryoneSecurity() {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone_))
            return;
        // Header (8) and two ACEs (8 + SID each) fit in twice the SID plus 32 bytes.
        const DWORD aclSize = 2 * GetLengthSid(everyone_) + 32;
        acl_ = static_cast<ACL*>(::operator new(aclSize, std::nothrow));
        if (!acl_ || !InitializeAcl(acl_, aclSize, ACL_REVISION) ||
            !AddAccessDeniedAce(acl_, ACL_REVISION, WRITE_DAC | WRITE_OWNER, everyone_) ||
            !AddAccessAllowedAce(acl_, ACL_REVISION, GENERIC_ALL, everyone_) ||
            !InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&sd_, TRUE, acl_, FALSE))
            return;
        sa_.nLength = sizeof(sa_);
        sa_.lpSecurityDescriptor = &sd_;
        sa_.bInheritHandle = FALSE;
        ok_ = true;
    }
    ~OpenToEveryoneSecurity() {
        ::operator delete(acl_);
        if (everyone_)
            FreeSid(everyone_);
    }
    SECURITY_ATTRIBUTES* get() { return ok_ ? &sa_ : nullptr; }

private:
    PSID everyone_ = nullptr;
    ACL* acl_ = nullptr;
    SECURITY_DESCRIPTOR sd_{};
    SECURITY_ATTRIBUTES sa_{};
    bool ok_ = false;
};

// Access to the shared events. Not the full access CreateEvent asks for: that includes
// WRITE_DAC, which an existing event of ours denies. READ_CONTROL lets a start see who made an
// event it finds signalled.
constexpr DWORD kEventAccess = SYNCHRONIZE | EVENT_MODIFY_STATE | READ_CONTROL;

bool IsOwnUser(PSID sid) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    bool own = false;
    alignas(TOKEN_USER) BYTE buffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER) + sizeof(TOKEN_OWNER)];
    DWORD length = 0;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &length))
        own = EqualSid(sid, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != FALSE;
    // The default owner of what this process creates (the Administrators group for an elevated one).
    if (!own && GetTokenInformation(token, TokenOwner, buffer, sizeof(buffer), &length))
        own = EqualSid(sid, reinterpret_cast<TOKEN_OWNER*>(buffer)->Owner) != FALSE;
    CloseHandle(token);
    return own;
}

// The object was made by this user, the system or the administrators. An object whose owner
// cannot be read is not; one the platform keeps no owner for cannot be told apart from ours.
bool MadeByUsOrTheSystem(HANDLE object) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    const bool trusted = !owner || IsWellKnownSid(owner, WinLocalSystemSid) ||
                         IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsOwnUser(owner);
    LocalFree(descriptor);
    return trusted;
}

bool IsSignalled(HANDLE event) {
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

bool Owns(DWORD waitResult) {
    return waitResult == WAIT_OBJECT_0 || waitResult == WAIT_ABANDONED;
}

}  // namespace

UINT CObserveApp::NotifyMessage() {
    static const UINT message = RegisterWindowMessageW(L"CObserveAppNotify");
    return message;
}

CObserveApp::CObserveApp(const wchar_t* instanceName) {
    const size_t length = wcslen(instanceName);
    instanceName_ = new (std::nothrow) wchar_t[length + 1];
    if (instanceName_)
        wmemcpy(instanceName_, instanceName, length + 1);
    userEvent_ = CreateSharedEvent(L"%s-Shutdown-User");
    allEvent_ = CreateSharedEvent(L"Global\\%s-Shutdown-All");
}

CObserveApp::~CObserveApp() {
    if (stopEvent_ && thread_) {
        SetEvent(stopEvent_);
        Sleep(0);
        SetEvent(stopEvent_);
    }
    for (HANDLE* h : {&userMutex_, &allMutex_, &userEvent_, &allEvent_}) {
        if (*h) {
            CloseHandle(*h);
            *h = nullptr;
        }
    }
    delete[] instanceName_;
    instanceName_ = nullptr;
    StopWatcher();
}

wchar_t* CObserveApp::FormatObjectName(const wchar_t* pattern) const {
    if (!instanceName_)
        return nullptr;
    const size_t size = wcslen(pattern) + wcslen(instanceName_) + 1;
    wchar_t* name = new (std::nothrow) wchar_t[size]();
    if (!name)
        return nullptr;
    // Put the instance name in for "%s" by hand: the wide printf family disagrees between
    // runtimes on whether "%s" takes a wide string.
    const wchar_t* at = wcsstr(pattern, L"%s");
    if (!at) {
        wcscpy(name, pattern);
        return name;
    }
    const size_t head = static_cast<size_t>(at - pattern);
    wmemcpy(name, pattern, head);
    wcscpy(name + head, instanceName_);
    wcscat(name, at + 2);
    return name;
}

HANDLE CObserveApp::CreateSharedEvent(const wchar_t* pattern) const {
    wchar_t* name = FormatObjectName(pattern);
    if (!name)
        return nullptr;
    OpenToEveryoneSecurity security;
    HANDLE event = CreateEventExW(security.get(), name, CREATE_EVENT_MANUAL_RESET, kEventAccess);
    if (!event)
        event = OpenEventW(kEventAccess, FALSE, name);
    if (!event)
        event = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name);
    delete[] name;
    return event;
}

HANDLE CObserveApp::CreateSharedMutex(const wchar_t* pattern) const {
    wchar_t* name = FormatObjectName(pattern);
    if (!name)
        return nullptr;
    OpenToEveryoneSecurity security;
    // CreateMutexEx with limited access: a plain CreateMutex asks for MUTEX_ALL_ACCESS, which
    // includes WRITE_DAC and is refused on an existing mutex that denies it.
    HANDLE mutex = CreateMutexExW(security.get(), name, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
    if (!mutex)
        mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
    delete[] name;
    return mutex;
}

bool CObserveApp::TakeMutex(HANDLE& mutex, const wchar_t* pattern) {
    if (!mutex)
        mutex = CreateSharedMutex(pattern);
    return mutex && Owns(WaitForSingleObject(mutex, 0));  // owns it unless another process does
}

bool CObserveApp::SettleSignal(HANDLE event, HANDLE mutex, bool ownsMutex) {
    if (!event)
        return false;
    // Every observer that was waiting when the event was set has been released by it already;
    // the halt is complete once their mutex is free.
    const DWORD start = GetTickCount();
    while (IsSignalled(event)) {
        if (!ownsMutex && mutex)
            ownsMutex = Owns(WaitForSingleObject(mutex, 20));
        else if (!ownsMutex)
            Sleep(20);
        if (ownsMutex)
            return ResetEvent(event) != FALSE;
        if (GetTickCount() - start >= kHaltSettleMs)
            return MadeByUsOrTheSystem(event);
    }
    return true;
}

bool CObserveApp::Observe(bool enable) {
    if (!enable) {
        if (stopEvent_ && thread_)
            SetEvent(stopEvent_);
        if (userMutex_) {
            CloseHandle(userMutex_);
            userMutex_ = nullptr;
        }
        if (allMutex_) {
            CloseHandle(allMutex_);
            allMutex_ = nullptr;
        }
        return true;
    }
    const bool ownsUser = TakeMutex(userMutex_, L"%s-MutexUser");
    const bool result = userMutex_ != nullptr;
    const bool ownsAll = TakeMutex(allMutex_, L"Global\\%s-MutexAll");
    watchUser_ = SettleSignal(userEvent_, userMutex_, ownsUser);
    watchAll_ = SettleSignal(allEvent_, allMutex_, ownsAll);
    StopWatcher();
    stopEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, WatcherThread, this, 0, nullptr);
    return result;
}

bool CObserveApp::StopWatcher() {
    bool result = true;
    if (thread_) {
        if (stopEvent_)
            SetEvent(stopEvent_);
        if (WaitForSingleObject(thread_, 2000) != WAIT_OBJECT_0) {
            TerminateThread(thread_, 0);
            result = false;
        }
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    if (stopEvent_) {
        CloseHandle(stopEvent_);
        stopEvent_ = nullptr;
    }
    return result;
}

DWORD WINAPI CObserveApp::WatcherThread(void* param) {
    return CallGuarded([param] { return Watch(static_cast<CObserveApp*>(param)); }, [] { return DWORD{0}; });
}

DWORD CObserveApp::Watch(CObserveApp* self) {
    // A missing event must not make the wait fail at once: wait only on the handles we have,
    // keeping their meaning.
    HANDLE handles[3];
    int meaning[3];
    DWORD count = 0;
    if (self->stopEvent_) {
        handles[count] = self->stopEvent_;
        meaning[count++] = 0;
    }
    if (self->allEvent_ && self->watchAll_) {
        handles[count] = self->allEvent_;
        meaning[count++] = 1;
    }
    if (self->userEvent_ && self->watchUser_) {
        handles[count] = self->userEvent_;
        meaning[count++] = 2;
    }
    if (count == 0)
        return 0;
    const DWORD wait = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    if (wait >= WAIT_OBJECT_0 + count)
        return 0;
    const int which = meaning[wait - WAIT_OBJECT_0];
    if (which == 0)
        return 0;
    if (self->notifyWindow_ && IsWindow(self->notifyWindow_))
        PostMessageW(self->notifyWindow_, NotifyMessage(), which == 1 ? 1 : 2, 0);
    if (self->callback_) {
        if (which == 1)
            self->callback_->OnShutdownAll();
        else
            self->callback_->OnShutdownUser();
    }
    return 0;
}
