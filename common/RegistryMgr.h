#pragma once
#include <windows.h>

#include <string>

// Stateless access to the current user's registry, always in the 64-bit view. Every call
// opens the key, does one read or write and closes it again: no cache, so a value written by
// any program is seen by the next read anywhere.
class CRegistryMgr {
public:
    virtual ~CRegistryMgr() = default;

    // Text of the value up to its first NUL, read into a 260-byte buffer (at most 129
    // characters); a value that does not fit, a missing key or a missing value give the empty
    // string. The type is not checked.
    std::wstring GetString(const wchar_t* subkey, const wchar_t* value) const;
    // "ON" -> 1, "OFF" -> 0 (any case) under Snipora's "Startup" key; anything else -> -1.
    int GetOnOff(const wchar_t* value) const;
    // Reads at most 4 bytes. True only when the read succeeded.
    bool GetDWORD(const wchar_t* subkey, const wchar_t* value, DWORD& out) const;
    // A REG_DWORD of exactly 4 bytes, nothing else: a value of another type or size (a string, a
    // 2-byte binary) is not a number and gives false instead of whatever its bytes happen to be.
    bool GetExactDWORD(const wchar_t* subkey, const wchar_t* value, DWORD& out) const;
    // Writes into an existing key only; a missing key gives false.
    bool SetString(const wchar_t* subkey, const wchar_t* value, const wchar_t* text) const;
    bool SetDWORD(const wchar_t* subkey, const wchar_t* value, DWORD data) const;
    // Creates the key and its missing parents (or opens it) and closes it.
    bool CreateKey(const wchar_t* subkey) const;
    bool KeyExists(const wchar_t* subkey) const;

    // The ensure-default pattern every setting with a default is read through: a missing key
    // is created and the default written; a value that cannot be read is rewritten with the
    // default; otherwise the stored value is used.
    DWORD EnsureDWORD(const wchar_t* subkey, const wchar_t* value, DWORD defaultValue) const;
    // The same with GetExactDWORD: a value of the wrong type or size is rewritten with the default.
    DWORD EnsureExactDWORD(const wchar_t* subkey, const wchar_t* value, DWORD defaultValue) const;
    // For "ON"/"OFF" switches under "Startup": 1 or 0, the default rewritten when unreadable.
    int EnsureOnOff(const wchar_t* value, bool defaultOn) const;
    // For text settings: an empty or missing value is rewritten with the default.
    std::wstring EnsureString(const wchar_t* subkey, const wchar_t* value, const wchar_t* defaultText) const;
};
