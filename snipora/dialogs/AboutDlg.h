#pragma once
#include <windows.h>

#include <string>

#include "framework/Dialog.h"
#include "framework/UniqueHandle.h"

// The About dialog (dialog 173): the application icon, the product title and the version of
// the version file's first line. 400 x 177 (1/96 inch) at the window's position; the icon is
// 48, 64 or 72 pixels by dpi. Opened from the system menus of the tool window and the editor;
// a later start of Snipora finds it by "Snipora_VersionWindow" and closes it.
class CAboutDlg : public CDialogBase {
public:
    CAboutDlg();
    ~CAboutDlg() override;

    // The icon's size in pixels at a horizontal dpi.
    static int IconPixels(int dpiX);

protected:
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void Layout();
    std::optional<LRESULT> OnCtlColorStatic(HDC dc, HWND control);

    UniqueFont titleFont_;
    std::wstring versionText_;
    int dpiX_ = 96, dpiY_ = 96;
    HICON icon_ = nullptr;
    UniqueBrush windowBrush_;
};
