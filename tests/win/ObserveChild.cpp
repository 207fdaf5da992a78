// Child process for the shutdown-signalling tests.
//   observe_child <observe|construct> <notify hwnd, decimal or 0> <ready event name> <report file>
// Constructs the observer (and observes when asked), writes "observe=<0|1> owner=<0|1>" to the
// report file, signals the ready event and waits. The shutdown callback ends the process with
// exit code 0; a child that is never signalled ends itself with exit code 3 after 30 s.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "common/ObserveApp.h"

namespace {

class ExitOnShutdown : public CObserveApp::IObserveEvent {
public:
    void OnShutdownAll() override { ExitProcess(0); }
    void OnShutdownUser() override { ExitProcess(0); }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5)
        return 2;
    const bool observe = wcscmp(argv[1], L"observe") == 0;
    const HWND notify = reinterpret_cast<HWND>(static_cast<INT_PTR>(_wtoi64(argv[2])));

    CObserveApp observer(L"Snipwerk");
    ExitOnShutdown callback;
    observer.SetCallback(&callback);
    observer.SetNotifyWindow(notify);
    bool observing = false;
    bool owner = false;
    if (observe) {
        observing = observer.Observe(true);
        // Ownership is recursive: a wait of 0 succeeds only when this thread already owns it
        // (or nobody does, which Observe would have taken).
        if (observer.UserMutex()) {
            owner = WaitForSingleObject(observer.UserMutex(), 0) == WAIT_OBJECT_0;
            if (owner)
                ReleaseMutex(observer.UserMutex());
        }
    }
    if (FILE* report = _wfopen(argv[4], L"w")) {
        fprintf(report, "observe=%d owner=%d", observing ? 1 : 0, owner ? 1 : 0);
        if (notify)
            fprintf(report, " notify=%d", IsWindow(notify) ? 1 : 0);
        fclose(report);
    }
    if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3])) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    Sleep(30000);
    return 3;
}
