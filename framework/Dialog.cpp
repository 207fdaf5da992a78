#include "framework/Dialog.h"

#include <commctrl.h>

#include <utility>

#include "framework/Boundary.h"
#include "framework/Control.h"
#include "framework/Resources.h"
#include "framework/WindowSearch.h"

namespace {

// The dialog this thread is creating: only its WM_INITDIALOG binds.
thread_local CDialogBase* t_creating = nullptr;

// Owner-draw and notification messages carry a pointer to a structure. The dialog's own children
// send them on the dialog's thread. Any other process can post or send them too, with an address
// that means nothing here: the size of the structure to check before anything reads it.
size_t PointerMessageSize(UINT msg) {
    switch (msg) {
    case WM_DRAWITEM:
        return sizeof(DRAWITEMSTRUCT);
    case WM_MEASUREITEM:
        return sizeof(MEASUREITEMSTRUCT);
    case WM_COMPAREITEM:
        return sizeof(COMPAREITEMSTRUCT);
    case WM_DELETEITEM:
        return sizeof(DELETEITEMSTRUCT);
    case WM_NOTIFY:
        return sizeof(NMHDR);
    default:
        return 0;
    }
}

// The thread handles a message sent from another thread that has not been answered yet. Once a
// handler has called ReplyMessage, the messages of the dialogs it makes are this thread's own
// again (the system still counts the thread as in the sent message).
bool InUnansweredSentMessage() {
    return (InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_REPLIED)) == ISMEX_SEND;
}

}  // namespace

CDialogBase::~CDialogBase() {
    if (hwnd_) {
        WithdrawRole();
        SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
        HWND hwnd = hwnd_;
        hwnd_ = nullptr;
        DestroyWindow(hwnd);
    }
    if (filterRegistered_ && CAppBase::Instance())
        CAppBase::Instance()->RemoveMessageFilter(this);
}

CDialogBase* CDialogBase::FromHandle(HWND hwnd) {
    auto* self = reinterpret_cast<CDialogBase*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!self || !IsReadableMemory(self, sizeof(CDialogBase)) || self->hwnd_ != hwnd)
        return nullptr;
    return self;
}

HWND CDialogBase::CreateFromTemplate(HWND parent) {
    CDialogBase* const outer = std::exchange(t_creating, this);
    HWND created = CreateDialogParamW(res::ModuleOr(module_), MAKEINTRESOURCEW(templateId_), parent, StaticDialogProc,
                                      reinterpret_cast<LPARAM>(this));
    t_creating = outer;
    return created;
}

INT_PTR CDialogBase::DoModal(HWND owner) {
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    modal_ = true;
    ended_ = false;
    endedByQuit_ = false;
    result_ = -1;
    if (!CreateFromTemplate(owner)) {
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
            endedByQuit_ = true;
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
    WithdrawRole();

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
    if (!CreateFromTemplate(parent))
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
    WithdrawRole();
    result_ = result;
    ended_ = true;
    if (!modal_)
        Destroy();
    else if (hwnd_)
        PostMessageW(hwnd_, WM_NULL, 0, 0);  // wakes the modal loop
}

void CDialogBase::AnnounceRole(const wchar_t* name) {
    WithdrawRole();
    if (hwnd_ && name && winsearch::SetRoleProp(hwnd_, name))
        role_ = name;
}

void CDialogBase::WithdrawRole() {
    if (role_ && hwnd_)
        winsearch::RemoveRoleProp(hwnd_, role_);
    role_ = nullptr;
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
    // The structure has been checked by the dialog procedure: readable, from this thread.
    HWND child = nullptr;
    switch (msg) {
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType == ODT_MENU)
            return std::nullopt;
        child = item->hwndItem;
        break;
    }
    case WM_MEASUREITEM: {
        const auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlType == ODT_MENU)
            return std::nullopt;
        child = GetDlgItem(hwnd_, static_cast<int>(item->CtlID));
        break;
    }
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
    // Only our own children on this thread, and only those with one of our control objects.
    if (!child || !IsChild(hwnd_, child) || GetWindowThreadProcessId(child, nullptr) != GetCurrentThreadId())
        return std::nullopt;
    CControlBase* control = CControlBase::FromHandle(child);
    if (!control)
        return std::nullopt;
    return control->OnReflectedMessage(msg, wParam, lParam);
}

INT_PTR CALLBACK CDialogBase::StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallGuarded([&] { return DialogProc(hwnd, msg, wParam, lParam); }, [] { return INT_PTR{FALSE}; });
}

INT_PTR CDialogBase::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CDialogBase* self = FromHandle(hwnd);
    if (msg == WM_INITDIALOG) {
        // Only the dialog this thread is creating binds, once. A WM_INITDIALOG that arrives later,
        // from any process, neither rebinds the window nor reaches the object again; its lParam
        // is compared, never read. A dialog made while this thread handles a message sent from
        // elsewhere (WM_COPYDATA) binds once that message has been answered (ReplyMessage): the
        // system still counts the thread as in that sent message.
        if (self || InUnansweredSentMessage() || !t_creating || reinterpret_cast<CDialogBase*>(lParam) != t_creating)
            return FALSE;
        self = t_creating;
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        return CallGuarded(
            [&]() -> INT_PTR {
                std::optional<LRESULT> handled = self->HandleMessage(msg, wParam, lParam);
                return handled ? static_cast<INT_PTR>(*handled) : self->OnInitDialog();
            },
            [] { return INT_PTR{TRUE}; });
    }
    if (!self)
        return FALSE;

    if (msg == WM_NCDESTROY) {
        CallGuarded([&] { (void)self->HandleMessage(msg, wParam, lParam); }, [] {});
        self->WithdrawRole();
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->hwnd_ = nullptr;
        if (self->filterRegistered_ && CAppBase::Instance()) {
            CAppBase::Instance()->RemoveMessageFilter(self);
            self->filterRegistered_ = false;
        }
        CallGuarded([&] { self->OnFinalMessage(); }, [] {});
        return FALSE;
    }
    if (msg == WM_DESTROY)
        self->WithdrawRole();
    // Another thread's owner-draw or notification message is never one of our children's (and
    // the system does not even copy WM_NOTIFY across processes); a posted one may point anywhere.
    if (const size_t size = PointerMessageSize(msg);
        size && (InUnansweredSentMessage() || !IsReadableMemory(reinterpret_cast<const void*>(lParam), size)))
        return FALSE;

    std::optional<LRESULT> result = self->ReflectToControl(msg, wParam, lParam);
    if (!result)
        result = self->HandleMessage(msg, wParam, lParam);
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
