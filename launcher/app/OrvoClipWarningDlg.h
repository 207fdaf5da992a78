#pragma once
#include <windows.h>

#include "framework/Dialog.h"

// The launcher's only visible window: a modal notice telling why a trigger started nothing.
// Kind 1: Orvo Paper is not installed; kind 2: Snipora is not installed (both with a link);
// kind 3: a video program runs (plain text). Texts and rectangles come from the string table;
// the dialog scales every layout number from 96 dpi to the screen's dpi itself.
class COrvoClipWarningDlg : public CDialogBase {
public:
    // Role property by which tests and other programs find an open notice.
    static constexpr wchar_t kRoleProp[] = L"OrvoClip_WarningWindow";

    explicit COrvoClipWarningDlg(int kind);
    int Kind() const { return kind_; }
    // Key-down messages go through the dialog manager (Escape and Enter close, Tab moves the
    // focus); every other message is dispatched without it.
    bool PreTranslateMessage(MSG& msg) override;

protected:
    BOOL OnInitDialog() override;
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    int ScaleX(int value) const { return MulDiv(value, dpiX_, 96); }
    int ScaleY(int value) const { return MulDiv(value, dpiY_, 96); }
    void Paint();
    static bool HighContrastOn();

    HICON icon_ = nullptr;
    int dpiX_ = 96;
    int dpiY_ = 96;
    int kind_;
    bool highContrast_ = false;
};
