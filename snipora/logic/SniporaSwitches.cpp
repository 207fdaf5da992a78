/*
 * Turns the command line into one enum value: the extracted token is matched against a list of
 * names, and the index found selects the value.
 */
#include "snipora/logic/SniporaSwitches.h"

#include "base/CommandLine.h"

SniporaSwitch ParseSniporaSwitch(std::wstring_view args) {
    const std::wstring_view token = cmdline::ExtractSwitch(args);
    if (token.empty())
        return SniporaSwitch::None;
    // Must keep the order of the names passed to MatchSwitch, since its index is used here
    // directly.
    static constexpr SniporaSwitch kOrder[] = {
        SniporaSwitch::Install, SniporaSwitch::UnInstall,     SniporaSwitch::Setting,  SniporaSwitch::Halt,
        SniporaSwitch::HaltAll, SniporaSwitch::TaskBarButton, SniporaSwitch::LaunchSP, SniporaSwitch::TaskStartup,
    };
    const int index = cmdline::MatchSwitch(token, {L"/Install", L"/UnInstall", L"/Setting", L"/Halt", L"/HaltAll",
                                                   L"/TaskBarButton", L"/LaunchSP", L"/TaskStartup"});
    return index < 0 ? SniporaSwitch::Unknown : kOrder[index];
}
