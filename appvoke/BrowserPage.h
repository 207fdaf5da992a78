#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/ComHelpers.h"

// The web page the user is looking at: the first descendant of the foreground window (in the
// system's enumeration order) of class "Internet Explorer_Server" whose process runs the
// browser, and the address of the document it shows.
namespace browserpage {

// The browser executables as this system names them, environment variables expanded:
// "%ProgramFiles%\Internet Explorer\iexplore.exe" and, where the native processor is x64,
// "%ProgramW6432%\Internet Explorer\iexplore.exe". A path that does not expand or is longer
// than MAX_PATH is left out.
std::vector<std::wstring> BrowserExecutables();

// Whether the process that owns `hwnd` runs one of `executables` (full image path, compared
// without regard to case). One formed path is enough: on a system whose processor is not x64
// there is only one.
bool RunsBrowser(HWND hwnd, const std::vector<std::wstring>& executables);

struct Page {
    RECT screen{};  // the content window's rectangle in screen pixels
    Bstr address;   // the document's address as it gave it (never empty): any length, any text
};

// The page of the content window under `foreground`, when there is one, it answers the
// document request within kDocumentTimeoutMs (a hung window is not waited for), and its
// document has an address. COM must be initialised on the calling thread.
inline constexpr UINT kDocumentTimeoutMs = 1000;
std::optional<Page> FindPage(HWND foreground, const std::vector<std::wstring>& executables);

}  // namespace browserpage
