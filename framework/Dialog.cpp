#include "framework/Dialog.h"

#include "framework/Control.h"

CDialogBase::~CDialogBase() {
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
        HWND hwnd = hwnd_;
        hwnd_ = nullptr;
        DestroyWindow(hwnd);
    }
    if (filterRegistered_ && CAppBase::Instance())
        CAppBase::Instance()->RemoveMessageFilter(this);
}

CDialogBase* CDialogBase::FromHandle(HWND hwnd) {
    return reinterpret_cast<CDialogBase*>(GetWindowLongPtrW(hwnd, DWLP_USER));
}

INT_PTR CDialogBase::DoModal(HWND owner) {
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    modal_ = true;
    ended_ = false;
    result_ = -1;
    HWND created = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), owner,
                                      StaticDialogProc, reinterpret_cast<LPARAM>(this));
    if (!created) {
        if (ownerWasEnabled)
            EnableWindow(owner, TRUE);
        modal_ = false;
        return -1;
    }
    // The template's WS_VISIBLE decides whether the dialog shows at once; a dialog that starts
    // hidden shows itself when it is ready.

    MSG msg;
    while (!ended_) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // Keep WM_QUIT for the outer loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1)
            break;
        if (PreTranslateMessage(msg))
            continue;
        if (CAppBase::Instance() && CAppBase::Instance()->PreTranslateMessage(msg))
            continue;
        if (hwnd_ && IsDialogMessageW(hwnd_, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    // Re-enable the owner before the dialog goes so that activation returns to it.
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    if (hwnd_)
        DestroyWindow(hwnd_);
    modal_ = false;
    return result_;
}

bool CDialogBase::Create(HWND parent) {
    modal_ = false;
    ended_ = false;
    HWND created = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), parent,
                                      StaticDialogProc, reinterpret_cast<LPARAM>(this));
    if (!created)
        return false;
    if (CAppBase::Instance() && !filterRegistered_) {
        CAppBase::Instance()->AddMessageFilter(this);
        filterRegistered_ = true;
    }
    return true;
}

void CDialogBase::Destroy() {
    if (hwnd_)
        DestroyWindow(hwnd_);
}

void CDialogBase::EndDialog(INT_PTR result) {
    result_ = result;
    ended_ = true;
    if (!modal_)
        Destroy();
    else if (hwnd_)
        PostMessageW(hwnd_, WM_NULL, 0, 0);  // wakes the modal loop
}

std::optional<LRESULT> CDialogBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Enter and Esc from the dialog manager (no control) or clicks on the OK and Cancel buttons.
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) &&
        (lParam == 0 || HIWORD(wParam) == BN_CLICKED)) {
        EndDialog(LOWORD(wParam));
        return 0;
    }
    if (msg == WM_CLOSE) {
        EndDialog(IDCANCEL);
        return 0;
    }
    return std::nullopt;
}

std::optional<LRESULT> CDialogBase::ReflectToControl(UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND child = nullptr;
    switch (msg) {
    case WM_DRAWITEM:
        child = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
        break;
    case WM_MEASUREITEM:
        child = GetDlgItem(hwnd_, static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID));
        break;
    case WM_COMPAREITEM:
        child = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem;
        break;
    case WM_DELETEITEM:
        child = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem;
        break;
    case WM_COMMAND:
        child = reinterpret_cast<HWND>(lParam);
        break;
    case WM_NOTIFY:
        child = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
        break;
    default:
        return std::nullopt;
    }
    CControlBase* control = child ? CControlBase::FromHandle(child) : nullptr;
    if (!control)
        return std::nullopt;
    return control->OnReflectedMessage(msg, wParam, lParam);
}

INT_PTR CALLBACK CDialogBase::StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CDialogBase* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CDialogBase*>(lParam);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        std::optional<LRESULT> handled = self->HandleMessage(msg, wParam, lParam);
        return handled ? static_cast<INT_PTR>(*handled) : self->OnInitDialog();
    }
    self = FromHandle(hwnd);
    if (!self)
        return FALSE;

    std::optional<LRESULT> result = self->ReflectToControl(msg, wParam, lParam);
    if (!result)
        result = self->HandleMessage(msg, wParam, lParam);

    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->hwnd_ = nullptr;
        if (self->filterRegistered_ && CAppBase::Instance()) {
            CAppBase::Instance()->RemoveMessageFilter(self);
            self->filterRegistered_ = false;
        }
        self->OnFinalMessage();
        return FALSE;
    }
    if (!result)
        return FALSE;
    switch (msg) {
    // These return their value directly instead of through DWLP_MSGRESULT.
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
        return static_cast<INT_PTR>(*result);
    default:
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, static_cast<LONG_PTR>(*result));
        return TRUE;
    }
}
