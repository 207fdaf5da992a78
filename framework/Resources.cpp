/*
 * Finds the module that holds the resources and turns its string-table entries into text and pixel
 * rectangles. Both rectangle loaders go through LoadStr, then parse, scale to the dpi and convert;
 * they differ only in the parser.
 */
#include "framework/Resources.h"

namespace res {
namespace {

HINSTANCE g_module = nullptr;

HINSTANCE ModuleOfThisCode() {
    HMODULE module = nullptr;
    // The function's own address identifies the module. The reference count stays unchanged, so
    // the handle must not be passed to FreeLibrary.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ModuleOfThisCode), &module))
        return GetModuleHandleW(nullptr);
    return module;
}

}  // namespace

HINSTANCE Module() {
    if (g_module)
        return g_module;
    // Looked up once; a later SetModule still wins because g_module is tested first.
    static const HINSTANCE own = ModuleOfThisCode();
    return own;
}

void SetModule(HINSTANCE module) {
    g_module = module;
}

std::wstring LoadStr(UINT id, HINSTANCE module) {
    const wchar_t* text = nullptr;
    // With a zero buffer length LoadString returns a read-only pointer into the resource.
    const int length = LoadStringW(ModuleOr(module), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text)
        return {};
    // Resource strings need not end in a null, so the length bounds the copy.
    return std::wstring(text, static_cast<size_t>(length));
}

RECT ToRect(const LayoutBox& box) {
    return RECT{box.x, box.y, box.x + box.w, box.y + box.h};
}

RECT LoadLayoutRect(UINT id, int dpiX, int dpiY, HINSTANCE module) {
    return ToRect(layout::Scale(layout::ParseStrict(LoadStr(id, module)), dpiX, dpiY));
}

RECT LoadLayoutRectLastFour(UINT id, int dpiX, int dpiY, HINSTANCE module) {
    return ToRect(layout::Scale(layout::ParseLastFour(LoadStr(id, module)), dpiX, dpiY));
}

}  // namespace res
