#pragma once
// The tests' host: SPSetting.dll loaded by its full path and reached only through the host
// compiler's tables (siblings/panelhost/PluginTable.h), a callback object and a parent window
// that record, in one sequence, every event and every message the plug-in sends to the host.
#include <windows.h>

#include <string>
#include <vector>

#include "../../siblings/panelhost/PluginTable.h"

namespace plugintest {

// The plug-in's registry key and values (what the launcher reads too).
inline constexpr wchar_t kKey[] = L"Software\\Dren Corporation\\Panelia\\Orvo Clip\\Startup";
inline constexpr wchar_t kLaunchersKey[] = L"Software\\Dren Corporation\\Panelia\\Orvo Clip";
inline constexpr wchar_t kClipValue[] = L"Pen Launch Orvo Clip";
inline constexpr wchar_t kPaperValue[] = L"Pen Launch Orvo Paper";
inline constexpr wchar_t kPenId[] = L"6426B3E8-77BB-4544-A5F6-E8B96C5611A0";

// What the host heard, in order: "event Function SPSetting Details", "message 0x464 0 0", …
std::vector<std::wstring>& Heard();

// The callback object handed to SetHostCallback.
void* RecordingCallback();

// A hidden top-level window of the test that records the messages 0x464 and 0x468 (with their
// parameters) it receives. Destroyed with the object.
class RecordingParent {
public:
    RecordingParent();
    ~RecordingParent();
    HWND hwnd() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};

// The library, loaded once per test program.
HMODULE Library();
hosttable::Plugin GetPlugin();

// The plug-in's first function after Initialize (null when there is none).
hosttable::Function FirstFunction(const hosttable::Plugin& plugin);

// Registry helpers for the plug-in's key.
void SetValue(const wchar_t* value, const std::wstring& text);
void SetRawValue(const wchar_t* value, DWORD type, const void* data, DWORD bytes);
// The raw REG_SZ data of the value, terminator included; `type` gets its type. Empty when missing.
std::wstring ReadRaw(const wchar_t* value, DWORD* type = nullptr, DWORD* bytes = nullptr);

}  // namespace plugintest
