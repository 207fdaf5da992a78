#pragma once
#include <string_view>

// The launcher's command-line switches. Only the text from the line's last "/" (or, without one,
// its last "-") counts, so "/Install /HaltAll" only halts.
enum class LauncherSwitch {
    None,  // no "/" and no "-": become the session's resident launcher
    Install,
    UnInstall,
    HaltAll,
    Unknown,  // any other text, including a known switch with trailing blanks or written with "-"
};

// `args` is the command line after the program name.
LauncherSwitch ParseLauncherSwitch(std::wstring_view args);
