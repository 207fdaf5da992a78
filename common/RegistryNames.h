/*
 * Holds the registry paths, value names and default values as compile-time constants, grouped by
 * the key they belong to. The paths are relative to the current user's root, and the value names
 * are passed beside them to the registry calls. Changing a path or name makes existing settings
 * unreachable, so reads fall back to defaults.
 */
#pragma once
// Every key and value name Snipora keeps in the current user's registry, in one place. The
// odd spellings ("Hybird", "CopyWarnning") are what installed copies already use: keep them.

namespace regnames {

inline constexpr wchar_t kRoot[] = L"Software\\Dren Corporation\\Snipora";
// Each subkey spells out its full path, so a change to `kRoot` must be repeated in all of them.
inline constexpr wchar_t kStartup[] = L"Software\\Dren Corporation\\Snipora\\Startup";
inline constexpr wchar_t kSetting[] = L"Software\\Dren Corporation\\Snipora\\Setting";
inline constexpr wchar_t kColor[] = L"Software\\Dren Corporation\\Snipora\\Color";
inline constexpr wchar_t kDetails[] = L"Software\\Dren Corporation\\Snipora\\Details";
inline constexpr wchar_t kHybird[] = L"Software\\Dren Corporation\\Snipora\\Hybird";

// Startup
inline constexpr wchar_t kClipShape[] = L"ClipShape";
inline constexpr wchar_t kFn[] = L"Fn";
inline constexpr wchar_t kPenLaunchNote[] = L"Pen Launch Note";
inline constexpr wchar_t kPenLaunchSP[] = L"Pen Launch SP";
inline constexpr wchar_t kIsNoteAnytimeExist[] = L"IsNoteAnytimeExist";
inline constexpr wchar_t kIsPenExist[] = L"IsPenExist";

// Setting
inline constexpr wchar_t kNoteAnytimeId[] = L"Note Anytime ID";
inline constexpr wchar_t kCopyWarnning[] = L"CopyWarnning";

// Color
inline constexpr wchar_t kInk[] = L"Ink";
inline constexpr wchar_t kMask[] = L"Mask";
inline constexpr wchar_t kMaskAlpha[] = L"MaskAlpha";
inline constexpr wchar_t kGridAlpha[] = L"GridAlpha";

// Hybird and Details (Edge clip)
inline constexpr wchar_t kIParam[] = L"iParam";
inline constexpr wchar_t kBrushRadius[] = L"BrushRadius";
inline constexpr wchar_t kUpdateRegionRadius[] = L"UpdateRegionRadius";
inline constexpr wchar_t kAlphaBorderRadius[] = L"AlphaBorderRadius";
inline constexpr wchar_t kFParam[] = L"fParam";

// Defaults
inline constexpr wchar_t kOn[] = L"ON";
// Reading ignores case, but these exact spellings are what gets written.
inline constexpr wchar_t kOff[] = L"OFF";
// An application user model ID: the package family name, then "!" and the application's id within
// the package.
inline constexpr wchar_t kNoteAnytimeIdDefault[] = L"MetaMoJi.NoteAnytimeforOrvo_ds5gg0e5eywhc!App";
inline constexpr unsigned long kClipShapeDefault = 0;
inline constexpr unsigned long kInkDefault = 0xFF0000FF;
inline constexpr unsigned long kMaskAlphaDefault = 160;
// The top byte 0xA0 is 160, the same number as `kMaskAlphaDefault`; keep the two in step.
inline constexpr unsigned long kMaskDefault = 0xA0FFFFFF;
inline constexpr unsigned long kGridAlphaDefault = 96;

}  // namespace regnames
