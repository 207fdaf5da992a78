/*
 * Maps the extracted switch to the enum. The case numbers are positions in the list given to
 * MatchSwitch, so list and cases must change together.
 */
#include "launcher/logic/LauncherSwitches.h"

#include "base/CommandLine.h"

LauncherSwitch ParseLauncherSwitch(std::wstring_view args) {
    const std::wstring_view token = cmdline::ExtractSwitch(args);
    if (token.empty())
        return LauncherSwitch::None;
    switch (cmdline::MatchSwitch(token, {L"/Install", L"/UnInstall", L"/HaltAll"})) {
    case 0:
        return LauncherSwitch::Install;
    case 1:
        return LauncherSwitch::UnInstall;
    case 2:
        return LauncherSwitch::HaltAll;
    default:
        return LauncherSwitch::Unknown;
    }
}
