#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "base/ClipShape.h"
#include "framework/Dialog.h"
#include "framework/DibSurface.h"
#include "framework/UniqueHandle.h"
#include "controls/ImageComboBox.h"
#include "controls/NormalButton.h"

// The small window at the right edge of the primary screen while a clip is in progress: a list
// of Rectangle, Ellipse and Free-form, a toggle button for Edge and a line explaining the
// chosen shape. Every choice is sent to the target window as WM_CLIP_SETSHAPE (lParam = shape
// number) and stored in "ClipShape". Escape or closing the window posts WM_CLOSE to the target.
//
// Use from the clip window (modeless, owned by the clip window):
//     toolWnd_.SetTarget(hwnd());          // before Create: initialisation already sends the
//     toolWnd_.Create(hwnd());             // stored shape to the target and shows the window
//     toolWnd_.Show(false) / Show(true);   // hide during a drag, show again afterwards
//     toolWnd_.Destroy();                  // in Reset; Create may be called again later
// The window carries the property "Snipora_ToolWindow" = 1. Keyboard handling needs the
// application's message filters (CAppBase), which the modal loops of the framework run.
class CToolWnd : public CDialogBase {
public:
    CToolWnd();
    ~CToolWnd() override;

    // The window that receives WM_CLIP_SETSHAPE and WM_CLOSE. Set it before Create.
    void SetTarget(HWND target) { target_ = target; }
    HWND Target() const { return target_; }

    // Create(HWND parent) and Destroy() come from CDialogBase (dialog resource 130).
    // Shows the window without activating it, or hides it.
    void Show(bool visible);
    bool IsOpen() const { return hwnd() && IsWindow(hwnd()); }

    // The About dialog (system-menu entry) and the settings dialog (WM_COPYDATA from another
    // program). Both are shown modally with the tool window as parent. By default they are
    // the functions in ToolWnd.cpp's "Dialogs the tool window opens"; tests replace them.
    using DialogOpener = std::function<void(HWND parent)>;
    void SetAboutOpener(DialogOpener opener) { openAbout_ = std::move(opener); }
    void SetSettingsOpener(DialogOpener opener) { openSettings_ = std::move(opener); }

    // Tab, Enter and the arrow keys are swallowed, Escape closes the clip.
    bool PreTranslateMessage(MSG& msg) override;

protected:
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void PlaceWindow();
    bool BuildBackBuffer();
    void ReleaseBackBuffer();
    void SetUpControls();
    void ApplyStoredShape();

    void SelectShape(ClipShape shape);
    void OnEdgeChosen();
    void OnListChoice();
    void SetEdgeToggled(bool on);
    void SetDescription(UINT textId);
    void SendShape(ClipShape shape);
    void PostCloseToTarget();

    void OnPaint();
    std::optional<LRESULT> OnCtlColorStatic(HDC dc, HWND control);
    void OnCopyData();
    void OnDestroy();

    HICON icon_ = nullptr;
    int clientX_ = 0, clientY_ = 0, clientWidth_ = 0, clientHeight_ = 0;
    int dpiX_ = 96, dpiY_ = 96;

    // Back buffer: the painted background of the client area.
    DibSurface back_;
    UniqueBrush labelBrush_;

    CNormalButton edgeButton_;
    CImageComboBox shapeList_;
    std::wstring itemTexts_[3];

    HWND target_ = nullptr;
    int currentSelection_ = 0;
    bool edgeToggled_ = false;

    DialogOpener openAbout_;
    DialogOpener openSettings_;
};
