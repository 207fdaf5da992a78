#include "framework/Control.h"

#include <commctrl.h>

namespace {
constexpr UINT_PTR kSubclassId = 0x534E4950;  // one subclass per control
// GetWindowSubclass is exported by ordinal only, so the object is found through a property.
constexpr wchar_t kObjectProp[] = L"SnipwerkControlObject";
}

CControlBase::~CControlBase() {
    Detach();
}

bool CControlBase::Attach(HWND control) {
    Detach();
    if (!control || !SetWindowSubclass(control, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        return false;
    SetPropW(control, kObjectProp, this);
    hwnd_ = control;
    return true;
}

void CControlBase::Detach() {
    if (hwnd_) {
        RemoveWindowSubclass(hwnd_, SubclassProc, kSubclassId);
        RemovePropW(hwnd_, kObjectProp);
        hwnd_ = nullptr;
    }
}

CControlBase* CControlBase::FromHandle(HWND hwnd) {
    return static_cast<CControlBase*>(GetPropW(hwnd, kObjectProp));
}

LRESULT CControlBase::DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK CControlBase::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR refData) {
    auto* self = reinterpret_cast<CControlBase*>(refData);
    if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, SubclassProc, kSubclassId);
        RemovePropW(hwnd, kObjectProp);
        if (self->hwnd_ == hwnd)
            self->hwnd_ = nullptr;
        return DefSubclassProc(hwnd, msg, wParam, lParam);
    }
    return self->HandleMessage(msg, wParam, lParam);
}
