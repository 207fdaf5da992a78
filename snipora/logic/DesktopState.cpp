/*
 * Reduces the launcher's and monitors' answers to one desktop state, the launcher taking
 * precedence.
 */
#include "snipora/logic/DesktopState.h"

namespace desktopstate {

int Fold(int current, bool launcherAsked, bool launcherVisible, const int* monitorModes, std::size_t monitors) {
    if (!launcherAsked)
        return current;
    if (launcherVisible)
        return kStartScreen;
    int state = current;
    // A null array counts as no monitors, leaving `current` in place.
    for (std::size_t i = 0; monitorModes && i < monitors; ++i)
        state = monitorModes[i] == kModeNoApp ? kDesktop : monitorModes[i] == kModeApp ? kAppVisible : kUnknown;
    return state;
}

}  // namespace desktopstate
