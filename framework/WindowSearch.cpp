/*
 * Finds a window of another process by a property on it, and sets or removes that property.
 * FindTopLevelWindowWithProp passes a record on its stack through EnumWindows to FindPropProc,
 * which stores the first match there.
 */
#include "framework/WindowSearch.h"

#include "framework/Boundary.h"

namespace winsearch {
namespace {

struct PropSearch {
    const wchar_t* name;
    HWND found;
};

BOOL CALLBACK FindPropProc(HWND hwnd, LPARAM lParam) {
    return CallGuarded(
        [&]() -> BOOL {
            auto* search = reinterpret_cast<PropSearch*>(lParam);
            if (GetPropW(hwnd, search->name) != nullptr) {
                search->found = hwnd;
                // FALSE stops EnumWindows, so the first match in enumeration order wins.
                return FALSE;
            }
            return TRUE;
        },
        [] { return BOOL{FALSE}; });
}

}  // namespace

HWND FindTopLevelWindowWithProp(const wchar_t* name) {
    PropSearch search{name, nullptr};
    EnumWindows(FindPropProc, reinterpret_cast<LPARAM>(&search));
    // EnumWindows also returns FALSE when the callback stops it, so `found` alone tells the
    // outcome; null means no match.
    return search.found;
}

bool SetRoleProp(HWND hwnd, const wchar_t* name) {
    return SetPropW(hwnd, name, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1))) != FALSE;
}

void RemoveRoleProp(HWND hwnd, const wchar_t* name) {
    RemovePropW(hwnd, name);
}

bool AllowMessageFromLowerIntegrity(HWND hwnd, UINT msg) {
    return ChangeWindowMessageFilterEx(hwnd, msg, MSGFLT_ALLOW, nullptr) != FALSE;
}

}  // namespace winsearch
