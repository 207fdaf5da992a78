#pragma once
#include <cstddef>

// What the app-visibility watcher makes of the system's answers (window-free).
namespace desktopstate {

// The desktop's state as the watcher reads it.
enum State { kUnknown = 0, kDesktop = 1, kStartScreen = 2, kAppVisible = 3 };
// A monitor's app visibility as the system reports it.
enum MonitorMode { kModeUnknown = 0, kModeNoApp = 1, kModeApp = 2 };

// `current` when the launcher could not be asked; the Start screen when it is visible;
// otherwise each monitor in enumeration order overwrites the state, so the last one decides
// (with no monitors the state stays as it was).
int Fold(int current, bool launcherAsked, bool launcherVisible, const int* monitorModes, std::size_t monitors);

// The desktop has just come back (state 1 after anything else) and a start request arrived
// since the window was last brought forward.
inline bool ShouldBringForward(int state, int previousState, int launchCount, int handledCount) {
    return state == kDesktop && previousState != kDesktop && launchCount != handledCount;
}

}  // namespace desktopstate
