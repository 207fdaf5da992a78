#pragma once
#include <windows.h>

#include <string>

#include "base/LayoutRect.h"

namespace res {

// The module whose resources the windows use (the executable unless a DLL sets its own).
HINSTANCE Module();
void SetModule(HINSTANCE module);

// String-table text; empty when the id is missing.
std::wstring LoadStr(UINT id);

// A control rectangle from the string table ("x,y,w,h" in 1/96 inch), scaled to the dpi.
// A missing or malformed string gives an empty rectangle at (0, 0).
RECT LoadLayoutRect(UINT id, int dpiX, int dpiY);
// The launcher notice's looser rule (last four fields, each a leading integer).
RECT LoadLayoutRectLastFour(UINT id, int dpiX, int dpiY);

RECT ToRect(const LayoutBox& box);

}  // namespace res
