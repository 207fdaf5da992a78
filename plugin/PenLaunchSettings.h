#pragma once
// The two stylus-button choices the plug-in's page shows and the launcher evaluates: REG_SZ
// values under HKEY_CURRENT_USER\Software\Dren Corporation\Panelia\Orvo Clip\Startup.
namespace penlaunch {

inline constexpr wchar_t kStartupKey[] = L"Software\\Dren Corporation\\Panelia\\Orvo Clip\\Startup";
inline constexpr wchar_t kPenLaunchOrvoClip[] = L"Pen Launch Orvo Clip";
inline constexpr wchar_t kPenLaunchOrvoPaper[] = L"Pen Launch Orvo Paper";

// True when the value is there, not empty and "On" in any letter case (the launcher writes
// "ON"); text after a NUL inside the data does not count. Anything else, and any failure, is
// off.
bool ReadChoice(const wchar_t* value);

// Writes "On" or "Off" with its terminating NUL, creating the key when it is missing. False
// when the key cannot be opened or the value not written.
bool WriteChoice(const wchar_t* value, bool on);

}  // namespace penlaunch
