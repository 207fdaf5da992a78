#include "framework/Control.h"

#include <commctrl.h>

#include "framework/Boundary.h"

namespace {

constexpr UINT_PTR kSubclassId = 0x534E4950;  // one subclass per control

// FromHandle asks the control itself. The question carries the address of this tag, so only the
// subclass procedure of this module answers it: a plug-in's own copy of the framework keeps its
// objects to itself, and nothing else can hand one out.
const char kObjectQueryTag = 0;

UINT ObjectQueryMessage() {
    static const UINT message = RegisterWindowMessageW(L"SnipwerkControlObjectQuery");
    return message;
}

}  // namespace

CControlBase::~CControlBase() {
    Detach();
}

bool CControlBase::Attach(HWND control) {
    Detach();
    if (!control || !SetWindowSubclass(control, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        return false;
    hwnd_ = control;
    return true;
}

void CControlBase::Detach() {
    if (hwnd_) {
        RemoveWindowSubclass(hwnd_, SubclassProc, kSubclassId);
        hwnd_ = nullptr;
    }
}

CControlBase* CControlBase::FromHandle(HWND hwnd) {
    const UINT query = ObjectQueryMessage();
    if (!hwnd || !query || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())
        return nullptr;
    return reinterpret_cast<CControlBase*>(SendMessageW(hwnd, query, reinterpret_cast<WPARAM>(&kObjectQueryTag), 0));
}

LRESULT CControlBase::DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK CControlBase::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR refData) {
    return CallGuarded(
        [&]() -> LRESULT {
            auto* self = reinterpret_cast<CControlBase*>(refData);
            if (msg == ObjectQueryMessage() && wParam == reinterpret_cast<WPARAM>(&kObjectQueryTag))
                return reinterpret_cast<LRESULT>(self);
            if (msg == WM_NCDESTROY) {
                RemoveWindowSubclass(hwnd, SubclassProc, kSubclassId);
                if (self->hwnd_ == hwnd)
                    self->hwnd_ = nullptr;
                return DefSubclassProc(hwnd, msg, wParam, lParam);
            }
            return self->HandleMessage(msg, wParam, lParam);
        },
        [&] { return DefSubclassProc(hwnd, msg, wParam, lParam); });
}
