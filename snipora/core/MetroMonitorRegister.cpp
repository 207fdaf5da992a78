#include "snipora/core/MetroMonitorRegister.h"

#include <commctrl.h>
#include <objbase.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <map>
#include <mutex>
#include <vector>

#include "common/SessionHelpers.h"
#include "snipora/logic/DesktopState.h"

using Microsoft::WRL::ComPtr;

namespace {

// What all watchers of the process share; created on first use and kept to the process's end.
struct Shared {
    std::mutex lock;  // creation, the map, Advise and Unadvise
    bool created = false;
    HRESULT comResult = E_FAIL;
    DWORD comThread = 0;
    IAppVisibility* object = nullptr;  // stays until ReleaseProcessWide
    std::map<CMetroMonitorRegister*, DWORD> cookies;
};

// Posted to the owner window: its own thread brings it forward. Foreground changes made from
// the notification thread itself do not take (a thread without windows, attached for a moment
// to two others, is not one the system lets decide the foreground under Wine).
UINT RaiseMessage() {
    static const UINT message = RegisterWindowMessageW(L"Snipora_AppVisibilityRaise");
    return message;
}

constexpr UINT_PTR kRaiseSubclass = 0x5350;

LRESULT CALLBACK RaiseSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (msg == RaiseMessage() && msg != 0) {
        ForceForegroundRaiseFirst(hwnd);
        return 0;
    }
    if (msg == WM_NCDESTROY)
        RemoveWindowSubclass(hwnd, RaiseSubclassProc, kRaiseSubclass);
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// A named callback: i686 callbacks are stdcall, which a lambda does not convert to.
BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
    return TRUE;
}

Shared& TheShared() {
    static Shared* shared = new Shared();  // never destroyed: sinks may still call in at exit
    return *shared;
}

// Under the lock.
IAppVisibility* EnsureObject(Shared& shared) {
    if (!shared.created) {
        shared.created = true;
        shared.comResult = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        shared.comThread = GetCurrentThreadId();
        if (SUCCEEDED(shared.comResult) || shared.comResult == RPC_E_CHANGED_MODE) {
            if (FAILED(CoCreateInstance(CLSID_AppVisibility, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shared.object))))
                shared.object = nullptr;
        }
    }
    return shared.object;
}

}  // namespace

// The COM sink of one watcher. Its reference count starts at 1 (the watcher's). The back
// pointer is cut under the sink's own lock before the watcher goes, so a notification that is
// already on its way finds nobody.
class CMetroMonitorRegister::CAppVisibilityNotificationSubscriber : public IAppVisibilityEvents {
public:
    explicit CAppVisibilityNotificationSubscriber(CMetroMonitorRegister* watcher) : watcher_(watcher) {}

    void Detach() {
        std::lock_guard<std::mutex> guard(lock_);
        watcher_ = nullptr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IAppVisibilityEvents)) {
            *out = static_cast<IAppVisibilityEvents*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const long left = --refs_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE AppVisibilityOnMonitorChanged(HMONITOR monitor,
                                                            MONITOR_APP_VISIBILITY previousMode,
                                                            MONITOR_APP_VISIBILITY currentMode) override {
        Deliver([&](CMetroMonitorRegister* watcher) {
            watcher->OnAppVisibilityChanged(monitor, static_cast<int>(previousMode), static_cast<int>(currentMode));
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LauncherVisibilityChange(BOOL visible) override {
        Deliver([&](CMetroMonitorRegister* watcher) { watcher->OnLauncherVisibilityChanged(visible != FALSE); });
        return S_OK;
    }

private:
    virtual ~CAppVisibilityNotificationSubscriber() = default;

    // No exception leaves a COM call; the window is raised after the lock is let go, since
    // raising it may wait for the owner's thread, which may be waiting in Detach.
    template <typename F>
    void Deliver(F handler) {
        HWND raise = nullptr;
        try {
            std::lock_guard<std::mutex> guard(lock_);
            if (!watcher_)
                return;
            handler(watcher_);
            raise = watcher_->TakeWindowToRaise();
        } catch (...) {
            return;
        }
        if (raise && IsWindow(raise))
            PostMessageW(raise, RaiseMessage(), 0, 0);
    }

    std::atomic<long> refs_{1};
    std::mutex lock_;
    CMetroMonitorRegister* watcher_;
};

CMetroMonitorRegister::~CMetroMonitorRegister() {
    Unsubscribe();
}

void CMetroMonitorRegister::Subscribe() {
    Shared& shared = TheShared();
    std::lock_guard<std::mutex> guard(shared.lock);
    IAppVisibility* object = EnsureObject(shared);
    if (!object || sink_)
        return;
    sink_ = new (std::nothrow) CAppVisibilityNotificationSubscriber(this);
    if (!sink_)
        return;
    DWORD cookie = 0;
    if (SUCCEEDED(object->Advise(sink_, &cookie)))
        shared.cookies[this] = cookie;
}

void CMetroMonitorRegister::Unsubscribe() {
    {
        Shared& shared = TheShared();
        std::lock_guard<std::mutex> guard(shared.lock);
        auto found = shared.cookies.find(this);
        if (found != shared.cookies.end()) {
            if (shared.object)
                shared.object->Unadvise(found->second);
            shared.cookies.erase(found);
        }
    }
    if (sink_) {
        sink_->Detach();
        sink_->Release();
        sink_ = nullptr;
    }
}

int CMetroMonitorRegister::ReadDesktopState(int current) {
    IAppVisibility* object = nullptr;
    {
        Shared& shared = TheShared();
        std::lock_guard<std::mutex> guard(shared.lock);
        object = shared.object;
        if (object)
            object->AddRef();
    }
    if (!object)
        return current;
    ComPtr<IAppVisibility> visibility;
    visibility.Attach(object);
    BOOL launcherVisible = FALSE;
    const bool asked = SUCCEEDED(visibility->IsLauncherVisible(&launcherVisible));
    std::vector<int> modes;
    if (asked && !launcherVisible) {
        std::vector<HMONITOR> monitors;
        EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
        for (HMONITOR monitor : monitors) {
            MONITOR_APP_VISIBILITY mode = MAV_UNKNOWN;
            if (FAILED(visibility->GetAppVisibilityOnMonitor(monitor, &mode)))
                mode = MAV_UNKNOWN;
            modes.push_back(static_cast<int>(mode));
        }
    }
    return desktopstate::Fold(current, asked, launcherVisible != FALSE, modes.data(), modes.size());
}

void CMetroMonitorRegister::ReleaseProcessWide() {
    Shared& shared = TheShared();
    std::lock_guard<std::mutex> guard(shared.lock);
    if (shared.object) {
        for (const auto& [watcher, cookie] : shared.cookies)
            shared.object->Unadvise(cookie);
        shared.cookies.clear();
        shared.object->Release();
        shared.object = nullptr;
    }
    if (SUCCEEDED(shared.comResult) && shared.comThread == GetCurrentThreadId()) {
        CoUninitialize();
        shared.comResult = E_FAIL;
    }
}

CForegroundMonitorRegister::CForegroundMonitorRegister(HWND owner) : owner_(owner) {
    if (owner_)
        SetWindowSubclass(owner_, RaiseSubclassProc, kRaiseSubclass, 0);
    Subscribe();
    const int state = ReadDesktopState(desktopstate::kUnknown);
    state_ = state;
    previousState_ = state;
}

CForegroundMonitorRegister::~CForegroundMonitorRegister() {
    // Before the members go: no notification may reach them afterwards.
    Unsubscribe();
    if (owner_ && IsWindow(owner_))
        RemoveWindowSubclass(owner_, RaiseSubclassProc, kRaiseSubclass);
}

void CForegroundMonitorRegister::OnEvent() {
    const int state = ReadDesktopState(state_);
    state_ = state;
    const int launches = launchCount_;
    if (state == desktopstate::kDesktop && previousState_ != desktopstate::kDesktop) {
        if (desktopstate::ShouldBringForward(state, previousState_, launches, handledCount_))
            raise_ = owner_;
        handledCount_ = launches;
    }
    previousState_ = state;
}
