#pragma once
#include <windows.h>

// Start requests (WM_CLIP_LAUNCH, WM_CLIP_LAUNCH_ALT) that Snipora's receiving windows cannot act
// on themselves. The resident process shows one receiver at a time, the clip window or the
// editor, and makes a new one each time; a request that reaches a receiver on its way out (or is
// still queued for it when it is destroyed) is kept here, and the main loop serves it with the
// next clip window. Main thread only, like the windows.
namespace launchrequest {

// A request is waiting for the next clip window.
void MarkPending();
// Whether one was waiting; clears it. Several requests kept this way give one clip.
bool TakePending();

// Removes the start requests queued for `hwnd` and keeps them as pending. For a receiver that is
// being destroyed: the system discards a destroyed window's posted messages. Returns how many.
int KeepQueued(HWND hwnd);
// Removes the start requests queued for `hwnd` without keeping them: requests that arrived while
// a clip was being started are served by that clip. Returns how many.
int DropQueued(HWND hwnd);

}  // namespace launchrequest
