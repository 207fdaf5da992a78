/*
 * Empties a window's queue of start requests and remembers in one process-wide flag whether a clip
 * is still owed. Both removal functions share one loop and differ only in whether a count above
 * zero sets the flag.
 */
#include "snipora/core/LaunchRequests.h"

#include "snipora/core/Messages.h"

namespace launchrequest {
namespace {

bool g_pending = false;

int RemoveQueued(HWND hwnd) {
    // With a null handle PeekMessage would also take the requests of the thread's other windows.
    if (!hwnd)
        return 0;
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, hwnd, WM_CLIP_LAUNCH, WM_CLIP_LAUNCH_ALT, PM_REMOVE | PM_NOYIELD)) {
        if (msg.message == WM_QUIT) {
            // PeekMessage hands out WM_QUIT whatever the filter: it stays for the loops.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ++count;
    }
    return count;
}

}  // namespace

void MarkPending() {
    g_pending = true;
}

bool TakePending() {
    const bool pending = g_pending;
    g_pending = false;
    return pending;
}

int KeepQueued(HWND hwnd) {
    const int count = RemoveQueued(hwnd);
    if (count > 0)
        MarkPending();
    return count;
}

int DropQueued(HWND hwnd) {
    return RemoveQueued(hwnd);
}

}  // namespace launchrequest
