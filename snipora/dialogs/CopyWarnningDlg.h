#pragma once
#include <windows.h>

#include "framework/Dialog.h"
#include "framework/DibSurface.h"
#include "framework/UniqueHandle.h"

// The notice the editor's Copy shows (dialog 171) until the user ticks "do not show again".
// OK writes the box into "CopyWarnning" under "Setting" (1 ticked, 0 not) and ends with 255;
// Esc and WM_CLOSE end with IDCANCEL and write nothing. Shown without a parent; the copy runs
// after it, however it ended. A later start of Snipora finds it by "Snipora_CopyWarningWindow"
// and closes it.
class CCopyWarnningDlg : public CDialogBase {
public:
    static constexpr INT_PTR kResultOk = 255;

    CCopyWarnningDlg();
    ~CCopyWarnningDlg() override;

    // The editor's test: the notice shows unless "CopyWarnning" reads exactly 1.
    static bool ShouldShow();

    // Tab, Enter and the arrows are swallowed; Esc goes on to the dialog manager.
    bool PreTranslateMessage(MSG& msg) override;

protected:
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void BuildBackground();
    void OnOk();
    std::optional<LRESULT> OnCtlColor(HDC dc, HWND control);

    int dpiX_ = 96, dpiY_ = 96;
    HICON icon_ = nullptr;
    HICON bigIcon_ = nullptr;
    DibSurface background_;
    UniqueBrush textBrush_, checkBrush_;
};
