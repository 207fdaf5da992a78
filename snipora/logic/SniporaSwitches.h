#pragma once
#include <string_view>

// Snipora's command-line switches, in the order they are matched.
enum class SniporaSwitch {
    None,  // no "/" and no "-" on the line: start the resident program
    Install,
    UnInstall,
    Setting,
    Halt,
    HaltAll,
    TaskBarButton,
    LaunchSP,
    TaskStartup,
    Unknown,  // anything else, including switches written with "-": do nothing and end
};

// `args` is the command line after the program name.
SniporaSwitch ParseSniporaSwitch(std::wstring_view args);
