#pragma once
#include <windows.h>

#include <optional>

#include "framework/Control.h"
#include "framework/Dialog.h"

// The base of every plug-in page: a modeless child dialog inside a window of the host. The page
// keeps no focus loop of its own: Tab (with or without Shift) on its last tab stop hands the focus
// to the host with kPnlMsgFocusLeavesPage, and a page without tab stops hands it on at once.
//
// The host's message loop is not ours: it may or may not run the dialog manager over its own
// window, and it never calls our PreTranslateMessage. So the last tab stop is subclassed: it
// asks the dialog manager for Tab (WM_GETDLGCODE) and turns the key into the hand-over itself,
// which works under either kind of loop. A loop of our own framework gets the same through
// PreTranslateMessage.
class CPNLDialogBase : public CDialogBase {
public:
    explicit CPNLDialogBase(UINT templateId) : CDialogBase(templateId) {}

    bool PreTranslateMessage(MSG& msg) override;

    HWND FirstTabStop() const { return firstTabStop_; }
    HWND LastTabStop() const { return lastTabStop_; }
    bool HighContrast() const { return highContrast_; }

protected:
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Finds the first and last controls with WS_TABSTOP in tab order; the concrete page calls it
    // once its controls exist.
    void ScanTabStops();

private:
    class CLastTabStop : public CControlBase {
    public:
        explicit CLastTabStop(CPNLDialogBase& page) : page_(page) {}

    protected:
        LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    private:
        CPNLDialogBase& page_;
    };

    static bool IsTabKeyDown(UINT msg, WPARAM wParam) { return msg == WM_KEYDOWN && wParam == VK_TAB; }
    void HandFocusToHost(bool post);
    static bool ReadHighContrast();

    bool highContrast_ = ReadHighContrast();
    HWND firstTabStop_ = nullptr;
    HWND lastTabStop_ = nullptr;
    CLastTabStop lastTabStopControl_{*this};
};

// The base of the detail pages; adds nothing.
class CPNLDetailWndBase : public CPNLDialogBase {
public:
    using CPNLDialogBase::CPNLDialogBase;
};
