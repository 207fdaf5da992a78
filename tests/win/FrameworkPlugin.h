#pragma once
#include <windows.h>

// What the framework plug-in (framework_plugin.dll) finds when it uses the framework from inside
// a host program: its own export, ProbePluginFramework, fills this in.
struct PluginReport {
    wchar_t text[64];      // res::LoadStr(IDS_FRAMEWORK_TEXT)
    RECT layout;           // res::LoadLayoutRect(IDS_FRAMEWORK_LAYOUT) at 96 dpi
    bool dialogIsPlugins;  // CDialogBase(IDD_FRAMEWORK_TEST) came from the plug-in's template
    bool windowBound;      // a CWindowBase of class "SnipTestSharedClass" is bound to its object
    LRESULT windowAnswer;  // what that object answered to WM_APP + 7 (7 when it heard it)
};
using ProbePluginFrameworkFn = void(__cdecl*)(PluginReport*);
