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
    //
    // The events are manual-reset and stay signalled as long as any process holds a handle to
    // them, so one found signalled at this point may be left over from a halt that has long
    // completed. It is judged before the watcher starts:
    //  - when the event's mutex is ours now, or becomes ours within kHaltSettleMs (the observers
    //    that were running have ended: that is how their mutex is freed), the halt is complete:
    //    the event is reset and watched. One we cannot reset is not ours to trust: not watched.
    //  - when another process still holds the mutex after that, the halt is still going on if
    //    the event was made by our own user, the system or the administrators: it is watched and
    //    ends this process at once. An event another user made is not trusted: not watched.
    // An event found unsignalled is always watched, whoever made it: "/HaltAll" of any user
    // ends every observer.
    bool Observe(bool enable);
    static constexpr DWORD kHaltSettleMs = 2000;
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
    static DWORD Watch(CObserveApp* self);
    HANDLE CreateSharedEvent(const wchar_t* pattern) const;
    HANDLE CreateSharedMutex(const wchar_t* pattern) const;
    // True when this thread owns the mutex afterwards.
    bool TakeMutex(HANDLE& mutex, const wchar_t* pattern);
    // Whether the watcher may wait on `event` (see Observe).
    static bool SettleSignal(HANDLE event, HANDLE mutex, bool ownsMutex);

    HANDLE userMutex_ = nullptr;
    HANDLE allMutex_ = nullptr;
    HANDLE userEvent_ = nullptr;
    HANDLE allEvent_ = nullptr;
    HANDLE stopEvent_ = nullptr;
    HANDLE thread_ = nullptr;
    wchar_t* instanceName_ = nullptr;
    HWND notifyWindow_ = nullptr;
    IObserveEvent* callback_ = nullptr;
    bool watchUser_ = false;
    bool watchAll_ = false;
};
