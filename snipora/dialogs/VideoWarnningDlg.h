#pragma once
#include <windows.h>

#include "framework/Dialog.h"

// The notice the clip window shows instead of a clip while a listed video program runs
// (dialog 135): that program's picture cannot be captured. One button closes it (IDOK); Esc
// and WM_CLOSE close it too (IDCANCEL). While it is open the window carries
// "Snipora_ViderWarningWindow", and a new start request only posts it WM_CLIP_VIDEONOTICE,
// which brings it forward.
class CVideoWarnningDlg : public CDialogBase {
public:
    CVideoWarnningDlg();
    ~CVideoWarnningDlg() override;

protected:
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void OnPaint();

    int dpiX_ = 96, dpiY_ = 96;
    HICON icon_ = nullptr;
    HICON bigIcon_ = nullptr;
    bool highContrast_ = false;
};
