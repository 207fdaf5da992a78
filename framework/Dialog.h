#pragma once
#include <windows.h>

#include <optional>

#include "framework/App.h"

// Base of the suite's dialogs. `this` is bound at WM_INITDIALOG (from the init parameter) and
// unbound at WM_NCDESTROY. Modal dialogs run the framework's own loop, so a dialog sees every
// message first in PreTranslateMessage, before the dialog manager's keyboard handling.
class CDialogBase : public CMessageFilter {
public:
    // The template is dialog resource `templateId` of `module`, res::Module() when null (the
    // module that holds this code: a plug-in's own DLL, not the host's executable).
    explicit CDialogBase(UINT templateId, HINSTANCE module = nullptr) : templateId_(templateId), module_(module) {}
    ~CDialogBase() override;
    CDialogBase(const CDialogBase&) = delete;
    CDialogBase& operator=(const CDialogBase&) = delete;

    // Disables the owner, creates the dialog, runs the loop until EndDialog, re-enables the
    // owner, destroys the dialog and returns the result. A WM_QUIT ends the loop too: it is posted
    // again for the loop outside, EndedByQuit() tells, and the result is -1 (as when the dialog
    // cannot be created).
    INT_PTR DoModal(HWND owner = nullptr);
    // Modeless: the dialog stays until Destroy; it registers itself as a message filter with
    // the application while it lives.
    bool Create(HWND parent);
    void Destroy();
    void EndDialog(INT_PTR result);

    HWND hwnd() const { return hwnd_; }
    bool IsModalRunning() const { return modal_ && !ended_; }
    // EndDialog was called (or WM_QUIT ended the modal loop): the dialog is on its way out. A
    // modeless dialog that was never ended is not.
    bool IsEnding() const { return ended_ || endedByQuit_; }
    bool EndedByQuit() const { return endedByQuit_; }

    bool PreTranslateMessage(MSG& msg) override { return false; }

    // The object bound to `hwnd`, or null. Any process may overwrite a window's dialog data, so a
    // value that is not one of our dialogs bound to this very window counts as no object.
    static CDialogBase* FromHandle(HWND hwnd);

protected:
    // Return a value when the message was handled, nothing for the dialog manager's default
    // processing. The base turns the value into the dialog procedure's return protocol. An
    // exception that leaves it is caught at the dialog procedure and means default processing.
    // Owner-draw and notification messages reach it only when their structure is this process's
    // memory and was not sent from another thread (see the dialog procedure).
    virtual std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Called for WM_INITDIALOG; return TRUE to let the system set the focus.
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnFinalMessage() {}

    // Gives the window the role property `name` (framework/WindowSearch.h) by which other
    // processes find it. The property goes as soon as the dialog begins to end (EndDialog, a modal
    // loop ended by WM_QUIT, destruction), so that a window on its way out is never chosen.
    // `name` must outlive the dialog (a literal).
    void AnnounceRole(const wchar_t* name);

    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

    // A key press addressed to this dialog or one of its controls.
    bool IsOwnKeyDown(const MSG& msg) const {
        return msg.message == WM_KEYDOWN && hwnd_ && (msg.hwnd == hwnd_ || IsChild(hwnd_, msg.hwnd));
    }
    // Tab, Enter and the arrow keys: with them the dialog manager would move the focus between
    // the controls or press the default button, which the suite's skinned dialogs do not want.
    static bool IsDialogNavigationKey(WPARAM key) {
        return key == VK_TAB || key == VK_RETURN || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
    }

private:
    static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND CreateFromTemplate(HWND parent);
    // Owner-draw and notification messages go to the control object attached to the child.
    std::optional<LRESULT> ReflectToControl(UINT msg, WPARAM wParam, LPARAM lParam);
    void WithdrawRole();

    UINT templateId_;
    HINSTANCE module_;
    HWND hwnd_ = nullptr;
    bool modal_ = false;
    bool ended_ = false;
    bool endedByQuit_ = false;
    bool filterRegistered_ = false;
    INT_PTR result_ = 0;
    const wchar_t* role_ = nullptr;
};
