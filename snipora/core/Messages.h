#pragma once
#include <windows.h>

// Private window messages between Snipora's windows and its second starts.
inline constexpr UINT WM_CLIP_SETSHAPE = WM_USER + 11;
inline constexpr UINT WM_CLIP_LAUNCH = WM_USER + 13;
inline constexpr UINT WM_CLIP_LAUNCH_ALT = WM_USER + 14;
inline constexpr UINT WM_EDIT_UNDOSTATE = WM_USER + 15;
inline constexpr UINT WM_CLIP_VIDEONOTICE = WM_USER + 16;

// The start request's parameters; receivers ignore them.
inline constexpr WPARAM kClipLaunchWParam = 0x100;
inline constexpr LPARAM kClipLaunchLParam = 0xA8;

// Role properties that other processes search for.
inline constexpr wchar_t kPropVersionWindow[] = L"Snipora_VersionWindow";
inline constexpr wchar_t kPropCopyWarningWindow[] = L"Snipora_CopyWarningWindow";
inline constexpr wchar_t kPropSettingWindow[] = L"Snipora_SettingWindow";
inline constexpr wchar_t kPropViderWarningWindow[] = L"Snipora_ViderWarningWindow";
inline constexpr wchar_t kPropEditWindow[] = L"Snipora_EditWindow";
inline constexpr wchar_t kPropClipWindow[] = L"Snipora_ClipWindow";
inline constexpr wchar_t kPropToolWindow[] = L"Snipora_ToolWindow";

// Results of the clip window and the edit dialog that drive the main loop.
inline constexpr INT_PTR kResultRestartCapture = 111;
inline constexpr INT_PTR kResultClipReady = 255;
