#pragma once
#include <windows.h>

#include "controls/ColourButton.h"
#include "framework/Dialog.h"
#include "framework/UniqueHandle.h"

// Snipora's settings (dialog 156): whether Fn+1 starts Snipora ("Fn" under "Startup"), the ink
// colour of the clip outline and the editor's pen ("Ink") and the colour of the cover over the
// frozen screen ("Mask"). OK and Apply save, Cancel and Default write nothing; Apply is enabled
// only while something differs from what was saved.
//
// While an object exists, the session's shared flag "SP_SETTING" reads 1 (constructor), and 0
// again after the destructor: ShowIfClosed, "/Setting" and the other windows open no second
// dialog while it is set. Results: 255 after OK or Cancel, 2 when closed from outside (WM_CLOSE,
// nothing saved).
class CSettingDlg : public CDialogBase {
public:
    static constexpr INT_PTR kResultDone = 255;

    CSettingDlg();
    ~CSettingDlg() override;

    // Shows the dialog modally with `parent` (may be null) unless one is open in the session.
    // True when it was shown.
    static bool ShowIfClosed(HWND parent);

    // Opaque ARGB (0xFFRRGGBB) of a packed registry colour (0x00BBGGRR).
    static DWORD OpaqueArgb(DWORD packed);

protected:
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void PlaceControls();
    void SetTexts();
    void LoadFnState();
    void LoadColours();
    void Save();
    bool FnBoxChecked() const;
    void SetApplyEnabled(bool on);
    void OnFnClicked();
    void OnColourChanged(bool ink);
    void OnDefault();
    void OnPaint();
    std::optional<LRESULT> OnCtlColor(HDC dc, HWND control);
    void OnCopyData();

    int dpiX_ = 96, dpiY_ = 96;
    UniqueBrush labelBrush_;
    int savedFn_ = 1;
    DWORD savedInk_ = 0xFF000000;
    DWORD savedMask_ = 0xFF000000;
    bool inkChanged_ = false;
    bool maskChanged_ = false;
    float lines_[2][4] = {};
    DWORD maskAlpha_ = 160u << 24;
    DWORD gridAlpha_ = 96u << 24;
    CColourButton inkButton_;
    CColourButton maskButton_;
    UniqueFont headingFont_;
    HICON icon_ = nullptr;
};
