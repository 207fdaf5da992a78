#pragma once
// The launcher's keys and values under HKEY_CURRENT_USER, shared with the settings plug-in.
namespace launcherreg {
inline constexpr wchar_t kRoot[] = L"Software\\Dren Corporation\\Panelia\\Orvo Clip";
inline constexpr wchar_t kStartup[] = L"Software\\Dren Corporation\\Panelia\\Orvo Clip\\Startup";
inline constexpr wchar_t kSetting[] = L"Software\\Dren Corporation\\Panelia\\Orvo Clip\\Setting";
// Startup
inline constexpr wchar_t kPenLaunchOrvoClip[] = L"Pen Launch Orvo Clip";
inline constexpr wchar_t kPenLaunchOrvoPaper[] = L"Pen Launch Orvo Paper";
inline constexpr wchar_t kIsPenExist[] = L"IsPenExist";
inline constexpr wchar_t kIsOrvoClipExist[] = L"IsOrvoClipExist";
inline constexpr wchar_t kIsOrvoPaperExist[] = L"IsOrvoPaperExist";
// Setting: the bounds of a stylus click in milliseconds.
inline constexpr wchar_t kTimer1[] = L"Timer1";
inline constexpr wchar_t kTimer2[] = L"Timer2";
inline constexpr unsigned long kTimer1Default = 100;
inline constexpr unsigned long kTimer2Default = 300;
}  // namespace launcherreg
