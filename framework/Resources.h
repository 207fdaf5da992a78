#pragma once
#include <windows.h>

#include <string>

#include "base/LayoutRect.h"

namespace res {

// The module whose resources the windows use: the one given to SetModule, otherwise the module
// that contains this code. The framework is a static library, so that is the executable for a
// program and the DLL itself for a plug-in loaded into a foreign host (whose executable holds
// none of our resources).
HINSTANCE Module();
void SetModule(HINSTANCE module);
// `module`, or Module() when it is null.
inline HINSTANCE ModuleOr(HINSTANCE module) {
    return module ? module : Module();
}

// String-table text of `module` (Module() when null); empty when the id is missing.
std::wstring LoadStr(UINT id, HINSTANCE module = nullptr);

// A control rectangle from the string table ("x,y,w,h" in 1/96 inch), scaled to the dpi.
// A missing or malformed string gives an empty rectangle at (0, 0).
RECT LoadLayoutRect(UINT id, int dpiX, int dpiY, HINSTANCE module = nullptr);
// The launcher notice's looser rule (last four fields, each a leading integer).
RECT LoadLayoutRectLastFour(UINT id, int dpiX, int dpiY, HINSTANCE module = nullptr);

RECT ToRect(const LayoutBox& box);

}  // namespace res
