#pragma once
// The per-session flag "SP_SETTING": a 4-byte shared section whose value is 1 while a settings
// dialog exists in some process of the session.
namespace settingflag {

inline constexpr wchar_t kName[] = L"SP_SETTING";

// True when the section exists and holds a non-zero value, or exists but cannot be read
// (opening or mapping it is denied): then a settings dialog is (taken to be) open and no second
// one may start.
bool IsSettingDialogOpen();

// Writes `value` into the section, creating it when it is missing. The first call keeps one
// handle to the section open for the rest of the process, so that the value outlives the
// dialog that wrote it; when mapping fails that handle is closed again. False when nothing
// could be written.
bool WriteSettingFlag(unsigned long value);

}  // namespace settingflag
