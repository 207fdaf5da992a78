#pragma once
#include <windows.h>

// Windows that other processes must find carry a window property named after their role,
// set to 1. These helpers find them and let lower-integrity senders reach them.
namespace winsearch {

// First top-level window of the desktop, of any process, whose property `name` is non-zero.
HWND FindTopLevelWindowWithProp(const wchar_t* name);

// Marks the window with its role property (value 1).
bool SetRoleProp(HWND hwnd, const wchar_t* name);
void RemoveRoleProp(HWND hwnd, const wchar_t* name);

// Lets `msg` reach `hwnd` from processes of lower integrity (UIPI).
bool AllowMessageFromLowerIntegrity(HWND hwnd, UINT msg);

}  // namespace winsearch
