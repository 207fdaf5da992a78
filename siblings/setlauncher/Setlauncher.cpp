// Stand-in for Setlauncher, the program the scheduled task "Excute Note Anytime" starts, in the
// user's unelevated context, when an elevated Snipora sends a clip to Note Anytime. With
// "/ExcuteNote" it does what the editor does from an unelevated process: it activates Note
// Anytime with "/setpng:" and the Base64 text of "Cut.png" in the temporary folder (only
// "/setpng:" when that file is missing or unreadable). Exit code 0 once the activation was
// asked for (its outcome is not known), 87 for any other switch.
#include <windows.h>

#include "base/CommandLine.h"
#include "common/NoteAnytime.h"
#include "common/StoreApps.h"
#include "common/TaskNames.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    const std::wstring_view token = cmdline::ExtractSwitch(commandLine ? commandLine : L"");
    if (!cmdline::SwitchEquals(token, tasknames::kSetlauncherArgument))
        return ERROR_INVALID_PARAMETER;
    ActivateStoreApp(storeapps::kNoteAnytimeAppId, NoteAnytimeArgument(TempClipPngPath()).c_str());
    return 0;
}
