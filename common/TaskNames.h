#pragma once
// Names of the scheduled tasks, their folders and their programs, spelled as the Task Scheduler
// and the sibling programs know them ("Excute" and "/ExcuteNote" included).
namespace tasknames {

// The folder level both programs share, and the folders below it.
inline constexpr wchar_t kCompanyFolder[] = L"Dren Corporation";
inline constexpr wchar_t kSniporaFolder[] = L"Snipora";
inline constexpr wchar_t kSniporaFolderPath[] = L"\\Dren Corporation\\Snipora";
inline constexpr wchar_t kLauncherFolderPath[] = L"\\Dren Corporation\\Panelia\\Orvo Capture";
inline constexpr wchar_t kLauncherFolderParentPath[] = L"\\Dren Corporation\\Panelia";
inline constexpr wchar_t kLauncherFolderName[] = L"Orvo Capture";

// Snipora: Note Anytime is reached from an elevated process through this task, which runs the
// sibling program Setlauncher unelevated.
inline constexpr wchar_t kNoteAnytimeTask[] = L"Excute Note Anytime";
inline constexpr wchar_t kSetlauncherProgram[] = L"%ProgramFiles%\\Dren\\Snipora\\Setlauncher.exe";
inline constexpr wchar_t kSetlauncherArgument[] = L"/ExcuteNote";
// The task that Snipora's uninstall clean-up removes from its folder when the folder holds it.
inline constexpr wchar_t kSniporaLogonTask[] = L"Snipora";

// The launcher: its logon task and the one-shot task that starts ShellAppvoke unelevated.
inline constexpr wchar_t kLauncherTask[] = L"Orvo Clip";
inline constexpr int kLauncherLogonDelaySeconds = 30;
inline constexpr wchar_t kAppvokeTask[] = L"Appvoke";
inline constexpr wchar_t kShellAppvokeProgram[] = L"ShellAppvoke.exe";
inline constexpr wchar_t kExecuteClipArgument[] = L"/ExecuteClip";
inline constexpr wchar_t kExecuteNoteArgument[] = L"/ExecuteNote";

// Author of every task's registration information.
inline constexpr wchar_t kAuthor[] = L"Dren Corporation";
// Every task runs for the built-in Users group.
inline constexpr wchar_t kUsersGroup[] = L"S-1-5-32-545";

}  // namespace tasknames
