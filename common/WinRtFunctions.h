#pragma once
#include <windows.h>

#include <roapi.h>
#include <winstring.h>

// The few Windows Runtime functions the suite calls, bound at run time from combase.dll. An
// import of the runtime's API sets would keep every program that links this library from
// starting on a system without the Windows Runtime, where the store-app questions must simply
// answer "not installed".
struct WinRtFunctions {
    decltype(&RoActivateInstance) roActivateInstance;
    decltype(&WindowsCreateString) createString;
    decltype(&WindowsDeleteString) deleteString;
    decltype(&WindowsGetStringRawBuffer) getStringRawBuffer;

    // The functions, or null when the system has no Windows Runtime. Bound once per process.
    static const WinRtFunctions* Get();
};
