/*
 * Resolves a small table of Windows Runtime functions from combase.dll on first use and hands out
 * the same pointer afterwards.
 */
#include "common/WinRtFunctions.h"

namespace {

template <typename F>
bool Bind(HMODULE module, const char* name, F& function) {
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

const WinRtFunctions* Load() {
    // Only from the system folder; the module stays loaded for the life of the process.
    HMODULE combase = LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!combase)
        return nullptr;
    static WinRtFunctions functions{};
    // All or nothing: one missing export gives null, so callers never meet a half-filled table.
    if (!Bind(combase, "RoActivateInstance", functions.roActivateInstance) ||
        !Bind(combase, "WindowsCreateString", functions.createString) ||
        !Bind(combase, "WindowsDeleteString", functions.deleteString) ||
        !Bind(combase, "WindowsGetStringRawBuffer", functions.getStringRawBuffer))
        return nullptr;
    return &functions;
}

}  // namespace

const WinRtFunctions* WinRtFunctions::Get() {
    // Initialised once, even with several threads calling; a null result is remembered and not
    // tried again.
    static const WinRtFunctions* const functions = Load();
    return functions;
}
