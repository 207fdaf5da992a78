#pragma once
#include <windows.h>

// Administrator standing, forcing a window to the foreground, and console-session tests.
// Stateless; any failure answers false.

// The token has the built-in Administrators group enabled (the process runs elevated).
bool IsElevatedAdministrator();
// The token lists the Administrators group in any state (enabled or deny-only).
bool IsAdministratorsMember();

// Both attach to the foreground thread's input when the window belongs to another thread;
// they differ in whether the window is raised before or after it is made the foreground.
void ForceForegroundRaiseFirst(HWND hwnd);
void ForceForegroundActivateFirst(HWND hwnd);

bool IsActiveConsoleSession();
// Some process whose executable name contains `name` (ignoring case) runs in the active
// console session.
bool IsProcessInConsoleSession(const wchar_t* name);
// The same question for several names with one walk of the process list: the index of the
// first name (in the order given) that IsProcessInConsoleSession would answer true for, or -1.
int FirstProcessInConsoleSession(const wchar_t* const* names, int count);
