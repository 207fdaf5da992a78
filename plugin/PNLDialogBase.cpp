#include "plugin/PNLDialogBase.h"

#include "plugin/PNLPluginIF.h"

bool CPNLDialogBase::ReadHighContrast() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

void CPNLDialogBase::ScanTabStops() {
    firstTabStop_ = lastTabStop_ = nullptr;
    lastTabStopControl_.Detach();
    if (!hwnd())
        return;
    HWND first = GetNextDlgTabItem(hwnd(), nullptr, FALSE);
    if (!first || !(GetWindowLongW(first, GWL_STYLE) & WS_TABSTOP))
        return;
    firstTabStop_ = lastTabStop_ = first;
    // The dialog manager's tab order wraps round: the walk ends back at the first stop, or where
    // it does not advance.
    for (HWND at = first;;) {
        HWND next = GetNextDlgTabItem(hwnd(), at, FALSE);
        if (!next || next == at || next == first)
            break;
        if (GetWindowLongW(next, GWL_STYLE) & WS_TABSTOP)
            lastTabStop_ = next;
        at = next;
    }
    lastTabStopControl_.Attach(lastTabStop_);
}

void CPNLDialogBase::HandFocusToHost(bool post) {
    HWND parent = GetParent(hwnd());
    if (!parent)
        return;
    if (post)
        PostMessageW(parent, kPnlMsgFocusLeavesPage, 0, 0);
    else
        SendMessageW(parent, kPnlMsgFocusLeavesPage, 0, 0);
}

bool CPNLDialogBase::PreTranslateMessage(MSG& msg) {
    if (IsTabKeyDown(msg.message, msg.wParam) && lastTabStop_ && msg.hwnd == lastTabStop_) {
        HandFocusToHost(false);
        return true;
    }
    return false;
}

LRESULT CPNLDialogBase::CLastTabStop::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETDLGCODE) {
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        const LRESULT code = DefaultHandler(msg, wParam, lParam);
        if (key && IsTabKeyDown(key->message, key->wParam))
            return code | DLGC_WANTTAB;
        return code;
    }
    if (IsTabKeyDown(msg, wParam)) {
        page_.HandFocusToHost(false);
        return 0;
    }
    if (msg == WM_CHAR && wParam == L'\t')
        return 0;  // the key was handed over; no beep for the character it made
    return DefaultHandler(msg, wParam, lParam);
}

std::optional<LRESULT> CPNLDialogBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SETFOCUS:
            // Posted, so that the host hears of it after the default handling is done.
            if (!firstTabStop_)
                HandFocusToHost(true);
            return std::nullopt;
        case WM_THEMECHANGED:
            highContrast_ = ReadHighContrast();
            RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
            return std::nullopt;
        case WM_DESTROY:
            lastTabStopControl_.Detach();
            firstTabStop_ = lastTabStop_ = nullptr;
            return std::nullopt;
        default:
            // Not the base's: a page is a child inside the host's window, never ended by Enter, Esc
            // or WM_CLOSE; it lives until the host destroys it.
            return std::nullopt;
    }
}
