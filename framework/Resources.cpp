#include "framework/Resources.h"

namespace res {
namespace {
HINSTANCE g_module = nullptr;
}

HINSTANCE Module() {
    return g_module ? g_module : GetModuleHandleW(nullptr);
}

void SetModule(HINSTANCE module) {
    g_module = module;
}

std::wstring LoadStr(UINT id) {
    const wchar_t* text = nullptr;
    // With a zero buffer length LoadString returns a read-only pointer into the resource.
    const int length = LoadStringW(Module(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text)
        return {};
    return std::wstring(text, static_cast<size_t>(length));
}

RECT ToRect(const LayoutBox& box) {
    return RECT{box.x, box.y, box.x + box.w, box.y + box.h};
}

RECT LoadLayoutRect(UINT id, int dpiX, int dpiY) {
    return ToRect(layout::Scale(layout::ParseStrict(LoadStr(id)), dpiX, dpiY));
}

RECT LoadLayoutRectLastFour(UINT id, int dpiX, int dpiY) {
    return ToRect(layout::Scale(layout::ParseLastFour(LoadStr(id)), dpiX, dpiY));
}

}  // namespace res
