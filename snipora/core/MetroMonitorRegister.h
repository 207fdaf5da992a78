#pragma once
#include <windows.h>

#include <atomic>

// Watches the system's app-visibility notifications (a full-screen store app or the Start
// screen covering the desktop). The first watcher creates the process's one IAppVisibility
// object; each watcher subscribes a sink of its own. Where the service does not exist (older
// systems, Wine), creation fails once and every watcher exists, never hears anything and does
// nothing.
//
// Notifications arrive on a system thread: handlers must only read the system's state, their
// own atomics, and name a window to bring forward (TakeWindowToRaise); the sink then posts that
// window a message on which its own thread brings it to the foreground.
class CMetroMonitorRegister {
public:
    class CAppVisibilityNotificationSubscriber;

    CMetroMonitorRegister() = default;
    virtual ~CMetroMonitorRegister();
    CMetroMonitorRegister(const CMetroMonitorRegister&) = delete;
    CMetroMonitorRegister& operator=(const CMetroMonitorRegister&) = delete;

    // Slot order as the platform's sink calls them; the base does nothing.
    virtual void OnAppVisibilityChanged(HMONITOR monitor, int previousMode, int currentMode) {}
    virtual void OnLauncherVisibilityChanged(bool visible) {}
    // After a handler: the window to force to the foreground, or null.
    virtual HWND TakeWindowToRaise() { return nullptr; }

    // The desktop state (desktopstate::State) from the Start screen and every monitor; `current`
    // when the service is missing or its question fails.
    static int ReadDesktopState(int current);

    // Process end: every remaining subscription is cancelled and the object released; COM is
    // uninitialised when it was initialised for it on this very thread.
    static void ReleaseProcessWide();

protected:
    // Construction and destruction of a derived watcher call these; Unsubscribe may be called
    // again (the base destructor does).
    void Subscribe();
    void Unsubscribe();

private:
    CAppVisibilityNotificationSubscriber* sink_ = nullptr;
};

// The watcher of a window that a start request may be waiting behind a store app or the Start
// screen for (the clip window, the edit dialog): once the desktop comes back, the window is
// brought forward, once per start request. Made and destroyed on the owner's thread (it
// subclasses the owner for the message that raises it).
class CForegroundMonitorRegister : public CMetroMonitorRegister {
public:
    explicit CForegroundMonitorRegister(HWND owner);
    ~CForegroundMonitorRegister() override;

    // The owner counts every start request it receives.
    void CountLaunch() { ++launchCount_; }
    int State() const { return state_; }

    void OnAppVisibilityChanged(HMONITOR monitor, int previousMode, int currentMode) override { OnEvent(); }
    void OnLauncherVisibilityChanged(bool visible) override { OnEvent(); }
    HWND TakeWindowToRaise() override { return raise_.exchange(nullptr); }

private:
    void OnEvent();

    HWND owner_;
    std::atomic<int> state_{0};
    std::atomic<int> previousState_{0};
    std::atomic<int> launchCount_{0};
    std::atomic<int> handledCount_{0};
    std::atomic<HWND> raise_{nullptr};
};
