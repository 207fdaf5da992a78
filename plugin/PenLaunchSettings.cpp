/*
 * Keeps the pen choices as text in the current user's registry and reads them back as a bool. Both
 * functions open the key afresh on each call, so a change made by another program shows at the
 * next read. A failed read gives the same answer as a stored "Off".
 */
#include "plugin/PenLaunchSettings.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "framework/UniqueHandle.h"

namespace penlaunch {

bool ReadChoice(const wchar_t* value) {
    try {
        UniqueRegKey key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartupKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
            return false;
        DWORD size = 0;
        if (RegQueryValueExW(key.get(), value, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
            return false;
        // One character more than the data, zeroed: data without its own terminator still ends.
        std::vector<wchar_t> text(size / sizeof(wchar_t) + 2, L'\0');
        // The size found above is the limit here; a value that has grown since then fails with
        // ERROR_MORE_DATA and counts as off.
        DWORD read = size;
        if (RegQueryValueExW(key.get(), value, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &read) !=
            ERROR_SUCCESS)
            return false;
        return text[0] != L'\0' && _wcsicmp(text.data(), L"On") == 0;
    } catch (...) {
        return false;
    }
}

bool WriteChoice(const wchar_t* value, bool on) {
    UniqueRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kStartupKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    const wchar_t* text = on ? L"On" : L"Off";
    // The registry wants bytes, terminator included: 6 for "On", 8 for "Off".
    const DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.get(), value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
}

}  // namespace penlaunch
