#include "framework/Window.h"

#include <utility>

#include "framework/App.h"
#include "framework/Boundary.h"
#include "framework/Resources.h"

namespace {
// The object whose window this thread is creating: only its WM_NCCREATE binds.
thread_local CWindowBase* t_creating = nullptr;
}  // namespace

CWindowBase::~CWindowBase() {
    if (hwnd_) {
        // Unbind first so no message reaches a half-destroyed object.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        HWND hwnd = hwnd_;
        hwnd_ = nullptr;
        DestroyWindow(hwnd);
    }
}

CWindowBase* CWindowBase::FromHandle(HWND hwnd) {
    auto* self = reinterpret_cast<CWindowBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self || !IsReadableMemory(self, sizeof(CWindowBase)) || self->hwnd_ != hwnd)
        return nullptr;
    return self;
}

bool CWindowBase::Create(const wchar_t* className, DWORD exStyle, DWORD style, const wchar_t* title, int x, int y,
                         int w, int h, HWND parent, UINT classStyle, HBRUSH background, HINSTANCE module) {
    HINSTANCE instance = res::ModuleOr(module);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (!GetClassInfoExW(instance, className, &wc) || wc.lpfnWndProc != StaticWndProc) {
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof(wc);
        wc.style = classStyle;
        wc.lpfnWndProc = StaticWndProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = background;
        wc.lpszClassName = className;
        // A global class of that name from someone else leaves room for our own local one; a
        // local class of this module that is not ours makes registration fail.
        if (!RegisterClassExW(&wc))
            return false;
    }
    CWindowBase* const outer = std::exchange(t_creating, this);
    HWND created = CreateWindowExW(exStyle, className, title, style, x, y, w, h, parent, nullptr, instance, this);
    t_creating = outer;
    return created != nullptr;
}

void CWindowBase::Destroy() {
    if (hwnd_)
        DestroyWindow(hwnd_);
}

LRESULT CWindowBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefaultHandler(msg, wParam, lParam);
}

LRESULT CALLBACK CWindowBase::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto defaultProcessing = [&] { return DefWindowProcW(hwnd, msg, wParam, lParam); };
    return CallGuarded(
        [&]() -> LRESULT {
            CWindowBase* self = FromHandle(hwnd);
            if (msg == WM_NCCREATE) {
                // Only the creation this thread is running binds. A WM_NCCREATE that arrives at a
                // window already made (from any process) neither rebinds it nor is read.
                if (self || InSendMessage())
                    return FALSE;
                const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
                if (t_creating && IsReadableMemory(cs, sizeof(*cs)) && cs->lpCreateParams == t_creating) {
                    self = t_creating;
                    self->hwnd_ = hwnd;
                    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
                }
            }
            if (!self)
                return defaultProcessing();
            if (msg == WM_NCDESTROY) {
                const LRESULT result = CallGuarded([&] { return self->HandleMessage(msg, wParam, lParam); },
                                                   defaultProcessing);
                SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                self->hwnd_ = nullptr;
                CallGuarded([&] { self->OnFinalMessage(); }, [] {});
                return result;
            }
            return self->HandleMessage(msg, wParam, lParam);
        },
        defaultProcessing);
}
