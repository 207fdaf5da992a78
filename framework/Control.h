#pragma once
#include <windows.h>

#include <optional>

// A control created from a dialog template and given behaviour by subclassing. The parent
// dialog reflects owner-draw messages and notifications from the control to its object.
class CControlBase {
public:
    CControlBase() = default;
    virtual ~CControlBase();
    CControlBase(const CControlBase&) = delete;
    CControlBase& operator=(const CControlBase&) = delete;

    bool Attach(HWND control);
    bool AttachDlgItem(HWND dialog, int id) { return Attach(GetDlgItem(dialog, id)); }
    void Detach();
    HWND hwnd() const { return hwnd_; }

    // The object attached to `hwnd`, a window of this thread, or null. Only our own subclass
    // procedure answers the question: other processes can set a window's properties and data, but
    // cannot subclass it.
    static CControlBase* FromHandle(HWND hwnd);

    // WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM, WM_DELETEITEM, WM_COMMAND and WM_NOTIFY
    // from the parent. Return a value when handled.
    virtual std::optional<LRESULT> OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
        return std::nullopt;
    }

protected:
    // An exception that leaves it is caught at the subclass procedure; the message then gets
    // DefSubclassProc.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
        return DefaultHandler(msg, wParam, lParam);
    }
    LRESULT DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR refData);
    HWND hwnd_ = nullptr;
    // The message being handled, for DefaultHandler's DefSubclassProc call.
    HWND current_ = nullptr;
};
