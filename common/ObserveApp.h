#pragma once
#include <windows.h>

// Shutdown signalling shared by the resident programs. Both construct it with the instance
// name "Snipwerk", so the named events reach every observing copy: setting
// "Snipwerk-Shutdown-User" ends those of this session, "Global\Snipwerk-Shutdown-All" those
// of every session. The two named mutexes mark a running, observing instance.
class CObserveApp {
public:
    class IObserveEvent {
    public:
        virtual ~IObserveEvent() = default;
        virtual void OnShutdownAll() = 0;
        virtual void OnShutdownUser() = 0;
    };

    // Creates (or opens) the two shutdown events; nothing is owned and no thread runs yet.
    explicit CObserveApp(const wchar_t* instanceName = L"Snipwerk");
    virtual ~CObserveApp();
    CObserveApp(const CObserveApp&) = delete;
    CObserveApp& operator=(const CObserveApp&) = delete;

    // true: take the mutexes where possible and (re)start the watcher; the result says
    // whether a user mutex handle exists. false: release the mutexes and ask the watcher to
    // stop, without waiting.
    bool Observe(bool enable);
    // Ends the watcher; false when it had to be terminated after 2 s.
    bool StopWatcher();

    // New[]-allocated name with the instance name put in for "%s"; nullptr on failure.
    wchar_t* FormatObjectName(const wchar_t* pattern) const;

    void SetCallback(IObserveEvent* callback) { callback_ = callback; }
    void SetNotifyWindow(HWND window) { notifyWindow_ = window; }

    HANDLE UserShutdownEvent() const { return userEvent_; }
    HANDLE AllShutdownEvent() const { return allEvent_; }
    HANDLE UserMutex() const { return userMutex_; }

    // The registered "CObserveAppNotify" message (registered at first use).
    static UINT NotifyMessage();

private:
    static DWORD WINAPI WatcherThread(void* param);
    HANDLE CreateSharedEvent(const wchar_t* pattern) const;
    HANDLE CreateSharedMutex(const wchar_t* pattern) const;
    void TakeMutex(HANDLE& mutex, const wchar_t* pattern);

    HANDLE userMutex_ = nullptr;
    HANDLE allMutex_ = nullptr;
    HANDLE userEvent_ = nullptr;
    HANDLE allEvent_ = nullptr;
    HANDLE stopEvent_ = nullptr;
    HANDLE thread_ = nullptr;
    wchar_t* instanceName_ = nullptr;
    HWND notifyWindow_ = nullptr;
    IObserveEvent* callback_ = nullptr;
};
