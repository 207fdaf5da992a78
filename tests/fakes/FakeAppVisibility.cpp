// An app-visibility service of our own for the tests: registered in the test prefix under the
// real class id, it is what the product's unchanged CoCreateInstance(CLSID_AppVisibility) gets.
//
// Its state comes from the file named by SNIP_FAKE_APPVIS, lines of text:
//   generation <n>     raised by the test for every change it wants announced
//   launcher <0|1>     whether the Start screen is visible
//   monitor <mode>     one line per monitor in EnumDisplayMonitors order (0 unknown, 1 no app
//                      visible, 2 an app visible); monitors beyond the list report 1
// A thread of its own reads the file every 30 ms; when the generation changes it calls every
// advised sink, LauncherVisibilityChange and then AppVisibilityOnMonitorChanged for the first
// monitor, from that thread (as the system calls from a thread of its own).
//
// Logged: "AppVisibility.CreateInstance" (apartment), "AppVisibility.Advise" (cookie),
// "AppVisibility.Unadvise" (cookie), "AppVisibility.IsLauncherVisible" (answer),
// "AppVisibility.GetAppVisibilityOnMonitor" (index, answer), "AppVisibility.Fire" (generation,
// sinks).
#include <windows.h>

#include <shobjidl.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FakeCom.h"
#include "FakeLog.h"

namespace {

struct State {
    long generation = 0;
    bool launcher = false;
    std::vector<int> monitors;
};

State ReadState() {
    State state;
    const std::wstring path = fakes::Environment(L"SNIP_FAKE_APPVIS");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return state;
    char buffer[4096] = {};
    DWORD read = 0;
    ReadFile(file, buffer, sizeof(buffer) - 1, &read, nullptr);
    CloseHandle(file);
    std::istringstream lines(std::string(buffer, read));
    std::string word;
    long value = 0;
    while (lines >> word >> value) {
        if (word == "generation")
            state.generation = value;
        else if (word == "launcher")
            state.launcher = value != 0;
        else if (word == "monitor")
            state.monitors.push_back(static_cast<int>(value));
    }
    return state;
}

int MonitorIndex(HMONITOR monitor) {
    struct Search {
        HMONITOR wanted;
        int index, found;
    } search{monitor, 0, -1};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR m, HDC, LPRECT, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (m == s->wanted)
                s->found = s->index;
            ++s->index;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HMONITOR FirstMonitor() {
    HMONITOR first = nullptr;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR m, HDC, LPRECT, LPARAM data) -> BOOL {
            *reinterpret_cast<HMONITOR*>(data) = m;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&first));
    return first;
}

// The sinks and the watching thread, shared by every object of the process.
struct Hub {
    std::mutex lock;
    std::map<DWORD, IAppVisibilityEvents*> sinks;
    DWORD nextCookie = 1;
    bool threadStarted = false;

    void StartThread() {
        if (threadStarted)
            return;
        threadStarted = true;
        ++fakes::ModuleCount();  // the DLL stays while the thread runs
        std::thread([this] {
            long seen = ReadState().generation;
            for (;;) {
                Sleep(30);
                const State state = ReadState();
                if (state.generation == seen)
                    continue;
                seen = state.generation;
                std::vector<IAppVisibilityEvents*> targets;
                {
                    std::lock_guard<std::mutex> guard(lock);
                    for (auto& [cookie, sink] : sinks) {
                        sink->AddRef();
                        targets.push_back(sink);
                    }
                }
                fakes::Record({L"AppVisibility.Fire", fakes::Number(seen), fakes::Number(targets.size())});
                for (IAppVisibilityEvents* sink : targets) {
                    sink->LauncherVisibilityChange(state.launcher ? TRUE : FALSE);
                    const int mode = state.monitors.empty() ? MAV_NO_APP_VISIBLE : state.monitors[0];
                    sink->AppVisibilityOnMonitorChanged(FirstMonitor(), MAV_UNKNOWN,
                                                        static_cast<MONITOR_APP_VISIBILITY>(mode));
                    sink->Release();
                }
            }
        }).detach();
    }
};

Hub& TheHub() {
    static Hub* hub = new Hub();
    return *hub;
}

class FakeAppVisibility : public fakes::Object<IAppVisibility> {
public:
    HRESULT STDMETHODCALLTYPE GetAppVisibilityOnMonitor(HMONITOR monitor, MONITOR_APP_VISIBILITY* mode) override {
        if (!mode)
            return E_POINTER;
        const State state = ReadState();
        const int index = MonitorIndex(monitor);
        int answer = MAV_UNKNOWN;
        if (index >= 0)
            answer = index < static_cast<int>(state.monitors.size()) ? state.monitors[index] : MAV_NO_APP_VISIBLE;
        *mode = static_cast<MONITOR_APP_VISIBILITY>(answer);
        return fakes::Answer({L"AppVisibility.GetAppVisibilityOnMonitor", fakes::Number(index), fakes::Number(answer)});
    }
    HRESULT STDMETHODCALLTYPE IsLauncherVisible(BOOL* visible) override {
        if (!visible)
            return E_POINTER;
        const State state = ReadState();
        *visible = state.launcher ? TRUE : FALSE;
        return fakes::Answer({L"AppVisibility.IsLauncherVisible", state.launcher ? L"1" : L"0"});
    }
    HRESULT STDMETHODCALLTYPE Advise(IAppVisibilityEvents* sink, DWORD* cookie) override {
        if (!sink || !cookie)
            return E_POINTER;
        Hub& hub = TheHub();
        std::lock_guard<std::mutex> guard(hub.lock);
        *cookie = hub.nextCookie++;
        const HRESULT hr = fakes::Answer({L"AppVisibility.Advise", fakes::Number(*cookie)});
        if (FAILED(hr))
            return hr;
        sink->AddRef();
        hub.sinks[*cookie] = sink;
        hub.StartThread();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        IAppVisibilityEvents* sink = nullptr;
        {
            Hub& hub = TheHub();
            std::lock_guard<std::mutex> guard(hub.lock);
            auto found = hub.sinks.find(cookie);
            fakes::Record({L"AppVisibility.Unadvise", fakes::Number(cookie)});
            if (found == hub.sinks.end())
                return E_INVALIDARG;
            sink = found->second;
            hub.sinks.erase(found);
        }
        sink->Release();
        return S_OK;
    }
};

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return fakes::GetClassObject<fakes::RecordedClassFactory<FakeAppVisibility>>(clsid, CLSID_AppVisibility, iid, out,
                                                                                 L"AppVisibility.CreateInstance");
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return fakes::ModuleCount() == 0 ? S_OK : S_FALSE;
}
