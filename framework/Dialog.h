#pragma once
#include <windows.h>

#include <optional>

#include "framework/App.h"

// Base of the suite's dialogs. `this` is bound at WM_INITDIALOG (from the init parameter) and
// unbound at WM_NCDESTROY. Modal dialogs run the framework's own loop, so a dialog sees every
// message first in PreTranslateMessage, before the dialog manager's keyboard handling.
class CDialogBase : public CMessageFilter {
public:
    explicit CDialogBase(UINT templateId) : templateId_(templateId) {}
    ~CDialogBase() override;
    CDialogBase(const CDialogBase&) = delete;
    CDialogBase& operator=(const CDialogBase&) = delete;

    // Disables the owner, creates the dialog, runs the loop until EndDialog, re-enables the
    // owner, destroys the dialog and returns the result.
    INT_PTR DoModal(HWND owner = nullptr);
    // Modeless: the dialog stays until Destroy; it registers itself as a message filter with
    // the application while it lives.
    bool Create(HWND parent);
    void Destroy();
    void EndDialog(INT_PTR result);

    HWND hwnd() const { return hwnd_; }
    bool IsModalRunning() const { return modal_ && !ended_; }

    bool PreTranslateMessage(MSG& msg) override { return false; }

    static CDialogBase* FromHandle(HWND hwnd);

protected:
    // Return a value when the message was handled, nothing for the dialog manager's default
    // processing. The base turns the value into the dialog procedure's return protocol.
    virtual std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Called for WM_INITDIALOG; return TRUE to let the system set the focus.
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnFinalMessage() {}

    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

private:
    static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Owner-draw and notification messages go to the control object attached to the child.
    std::optional<LRESULT> ReflectToControl(UINT msg, WPARAM wParam, LPARAM lParam);

    UINT templateId_;
    HWND hwnd_ = nullptr;
    bool modal_ = false;
    bool ended_ = false;
    bool filterRegistered_ = false;
    INT_PTR result_ = 0;
};
