/*
 * Reads and writes single values under HKEY_CURRENT_USER, each call opening its key through one
 * helper and letting the handle close on return. The plain getters and setters report failure to
 * the caller. The Ensure methods build on them: they test for the key, create it if needed, write
 * the default when no usable value is found, and return the value to use. Nothing is locked
 * between those steps, so another program can change the value in between.
 */
#include "RegistryMgr.h"

#include <cstring>

#include "common/RegistryNames.h"
#include "framework/UniqueHandle.h"

namespace {

// Opens an existing key only and gives an empty handle on failure. KEY_WOW64_64KEY makes 32-bit
// and 64-bit programs meet at the same key.
UniqueHandle<RegKeyTraits> OpenKey(const wchar_t* subkey, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, access | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return {};
    return UniqueHandle<RegKeyTraits>(key);
}

// Ordinal comparison does not depend on the user's locale; -1 means both texts are NUL-terminated.
bool EqualsIgnoreCase(const std::wstring& text, const wchar_t* literal) {
    return CompareStringOrdinal(text.c_str(), -1, literal, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring CRegistryMgr::GetString(const wchar_t* subkey, const wchar_t* value) const {
    auto key = OpenKey(subkey, KEY_READ);
    if (!key)
        return {};
    // 260 bytes with room for a terminator that a value stored without one would lack.
    wchar_t buffer[131] = {};
    // In bytes, not characters: 260 bytes fill buffer[0] to buffer[129], and buffer[130] stays
    // zero.
    DWORD size = 260;
    if (RegQueryValueExW(key.get(), value, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS) {
        // ERROR_MORE_DATA leaves the buffer undefined: a too-long value reads as empty.
        return {};
    }
    // Caps the result at 129 characters: an unterminated value of 130 characters loses its last
    // one.
    buffer[129] = L'\0';
    return std::wstring(buffer);
}

int CRegistryMgr::GetOnOff(const wchar_t* value) const {
    const std::wstring text = GetString(regnames::kStartup, value);
    if (text.empty())
        return -1;
    if (EqualsIgnoreCase(text, regnames::kOn))
        return 1;
    if (EqualsIgnoreCase(text, regnames::kOff))
        return 0;
    return -1;
}

bool CRegistryMgr::GetDWORD(const wchar_t* subkey, const wchar_t* value, DWORD& out) const {
    auto key = OpenKey(subkey, KEY_READ);
    if (!key)
        return false;
    // Starts at zero because a shorter value fills only the low bytes: the two bytes 34 12 read as
    // 0x1234. `out` is written only on success.
    DWORD data = 0;
    DWORD size = sizeof(data);
    if (RegQueryValueExW(key.get(), value, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) !=
        ERROR_SUCCESS)
        return false;
    out = data;
    return true;
}

bool CRegistryMgr::GetExactDWORD(const wchar_t* subkey, const wchar_t* value, DWORD& out) const {
    auto key = OpenKey(subkey, KEY_READ);
    if (!key)
        return false;
    DWORD data = 0;
    DWORD size = sizeof(data);
    // The query overwrites both `type` and `size` with what is stored, so a 2-byte value comes
    // back with size 2 and is refused.
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key.get(), value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(data))
        return false;
    out = data;
    return true;
}

bool CRegistryMgr::SetString(const wchar_t* subkey, const wchar_t* value, const wchar_t* text) const {
    auto key = OpenKey(subkey, KEY_WRITE);
    if (!key)
        return false;
    // The size counts the terminator: "ON" is stored as (2 + 1) * 2 = 6 bytes.
    const DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.get(), value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
}

bool CRegistryMgr::SetDWORD(const wchar_t* subkey, const wchar_t* value, DWORD data) const {
    auto key = OpenKey(subkey, KEY_WRITE);
    if (!key)
        return false;
    return RegSetValueExW(key.get(), value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data)) ==
           ERROR_SUCCESS;
}

bool CRegistryMgr::CreateKey(const wchar_t* subkey) const {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_WOW64_64KEY,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool CRegistryMgr::KeyExists(const wchar_t* subkey) const {
    // A key that exists but cannot be opened for reading counts as missing too.
    return static_cast<bool>(OpenKey(subkey, KEY_READ));
}

DWORD CRegistryMgr::EnsureDWORD(const wchar_t* subkey, const wchar_t* value, DWORD defaultValue) const {
    if (!KeyExists(subkey)) {
        // Must come before SetDWORD, which does not create keys. Both results are ignored: the
        // caller gets the default even if nothing could be stored.
        CreateKey(subkey);
        SetDWORD(subkey, value, defaultValue);
        return defaultValue;
    }
    DWORD stored = 0;
    if (!GetDWORD(subkey, value, stored)) {
        SetDWORD(subkey, value, defaultValue);
        return defaultValue;
    }
    return stored;
}

DWORD CRegistryMgr::EnsureExactDWORD(const wchar_t* subkey, const wchar_t* value, DWORD defaultValue) const {
    if (!KeyExists(subkey)) {
        CreateKey(subkey);
        SetDWORD(subkey, value, defaultValue);
        return defaultValue;
    }
    DWORD stored = 0;
    // The one-character string "5" takes 4 bytes, which GetDWORD would return as 53; here it is
    // replaced by the default.
    if (!GetExactDWORD(subkey, value, stored)) {
        // SetDWORD replaces a value of another type with a REG_DWORD.
        SetDWORD(subkey, value, defaultValue);
        return defaultValue;
    }
    return stored;
}

int CRegistryMgr::EnsureOnOff(const wchar_t* value, bool defaultOn) const {
    const wchar_t* text = defaultOn ? regnames::kOn : regnames::kOff;
    if (!KeyExists(regnames::kStartup)) {
        CreateKey(regnames::kStartup);
        SetString(regnames::kStartup, value, text);
        return defaultOn ? 1 : 0;
    }
    const int state = GetOnOff(value);
    // Only -1 means unreadable; 0 is a stored "OFF" and must be kept.
    if (state < 0) {
        SetString(regnames::kStartup, value, text);
        return defaultOn ? 1 : 0;
    }
    return state;
}

std::wstring CRegistryMgr::EnsureString(const wchar_t* subkey, const wchar_t* value,
                                        const wchar_t* defaultText) const {
    if (!KeyExists(subkey)) {
        CreateKey(subkey);
        SetString(subkey, value, defaultText);
        return defaultText;
    }
    std::wstring stored = GetString(subkey, value);
    // An overlong text also arrives empty, so 130 characters plus terminator (262 bytes) are
    // overwritten with the default.
    if (stored.empty()) {
        SetString(subkey, value, defaultText);
        return defaultText;
    }
    return stored;
}
