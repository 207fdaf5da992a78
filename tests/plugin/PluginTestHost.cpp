/*
 * Plays the host's part for the plug-in tests: loads the DLL, obtains the plug-in through its
 * GetPlugin export, and supplies the callback object and parent window. The callback slots and the
 * window procedure append to the one list behind Heard(), so a test can compare the order of
 * events and messages; entries stay there until a test clears them. The registry helpers reach the
 * values under kKey directly, without going through the plug-in.
 */
#include "PluginTestHost.h"

#include "TestSupport.h"
#include "framework/UniqueHandle.h"

namespace plugintest {
namespace {

using namespace hosttable;

// One instance per slot number, so a call through the wrong slot leaves a line naming the slot it
// hit.
template <int N>
void HOST_MEMBER UnusedSlot(void*) {
    Heard().push_back(L"callback slot " + std::to_wstring(N));
}

void HOST_MEMBER ReportEvent(void*, int count, const wchar_t* const* words) {
    std::wstring line = L"event";
    for (int i = 0; i < count; ++i)
        line += std::wstring(L" ") + (words && words[i] ? words[i] : L"<null>");
    Heard().push_back(line);
}

const CallbackTable kTable = {{UnusedSlot<0>, UnusedSlot<1>, UnusedSlot<2>, UnusedSlot<3>, UnusedSlot<4>, UnusedSlot<5>,
                               UnusedSlot<6>, UnusedSlot<7>, UnusedSlot<8>, UnusedSlot<9>, UnusedSlot<10>},
                              ReportEvent};
// Laid out as an object whose first word points to its table. It has static lifetime, so the
// pointer handed out stays valid between tests.
struct Callback {
    const CallbackTable* table = &kTable;
} g_callback;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == 0x464 || msg == 0x468) {
        Heard().push_back(std::wstring(msg == 0x464 ? L"message 0x464 " : L"message 0x468 ") + std::to_wstring(wParam) +
                          L" " + std::to_wstring(lParam));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

std::vector<std::wstring>& Heard() {
    static std::vector<std::wstring> heard;
    return heard;
}

void* RecordingCallback() {
    return &g_callback;
}

RecordingParent::RecordingParent() {
    // Registered once per process: a second RegisterClassW for the same name would fail.
    static const ATOM atom = [] {
        WNDCLASSW cls{};
        cls.lpfnWndProc = ParentProc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"SnipPluginTestParent";
        cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        return RegisterClassW(&cls);
    }();
    (void)atom;
    hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, L"SnipPluginTestParent", L"plug-in test parent", WS_POPUP, 20, 20, 700,
                            200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

RecordingParent::~RecordingParent() {
    if (hwnd_)
        DestroyWindow(hwnd_);
}

HMODULE Library() {
    // The altered search path makes Windows look for the DLL's own dependencies in its folder
    // first. The result is kept even when it is null, so a failed load is not tried again.
    static const HMODULE library =
        LoadLibraryExW((testsupport::BinFolder() + L"SPSetting.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return library;
}

hosttable::Plugin GetPlugin() {
    hosttable::Plugin plugin;
    // The step through void (*)() avoids the compiler's warning about casting between unlike
    // function types.
    auto get = reinterpret_cast<GetPluginFn>(reinterpret_cast<void (*)()>(GetProcAddress(Library(), "GetPlugin")));
    if (get)
        plugin.self = get();
    return plugin;
}

hosttable::Function FirstFunction(const hosttable::Plugin& plugin) {
    void** functions = nullptr;
    int count = 0;
    plugin->GetFunctions(plugin.self, &functions, &count);
    hosttable::Function function;
    if (count > 0 && functions)
        function.self = functions[0];
    return function;
}

void SetValue(const wchar_t* value, const std::wstring& text) {
    // The + 1 stores the terminator too: "On" is written as 3 units, 6 bytes.
    SetRawValue(value, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void SetRawValue(const wchar_t* value, DWORD type, const void* data, DWORD bytes) {
    UniqueRegKey key;
    RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr);
    RegSetValueExW(key.get(), value, 0, type, static_cast<const BYTE*>(data), bytes);
}

std::wstring ReadRaw(const wchar_t* value, DWORD* type, DWORD* bytes) {
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return {};
    wchar_t data[64] = {};
    // One unit is held back, leaving 126 bytes; longer data makes the query fail and reads as
    // empty.
    DWORD size = sizeof(data) - sizeof(wchar_t);
    DWORD kind = 0;
    if (RegQueryValueExW(key.get(), value, nullptr, &kind, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
        return {};
    // The outputs are written only on success; after a failure they keep the caller's values.
    if (type)
        *type = kind;
    if (bytes)
        *bytes = size;
    return std::wstring(data, size / sizeof(wchar_t));
}

}  // namespace plugintest
