#pragma once
#include <windows.h>

#include <memory>

#include "base/ClipGeometry.h"
#include "base/LayoutRect.h"
#include "framework/Dialog.h"
#include "framework/GdiplusSession.h"
#include "framework/UniqueHandle.h"
#include "snipora/editor/EditChildWnd.h"
#include "controls/NormalButton.h"
#include "snipora/editor/OutputMgr.h"
#include "snipora/core/MetroMonitorRegister.h"

class CClipMgr;

// The modal dialog in which a finished clip opens (template 133): the clip in its canvas,
// zoom, handles or Edge brushes, and Save, Copy and Send to note. Its result drives the main
// loop: 111 back to the same frozen screen, 2 a new clip at once (a start request), 255 closed
// by the user, 1 the session ends.
//
// The toolbar has a wide form with captions (landscape screens) and a narrow icon-only form
// (portrait screens, and landscape screens too narrow for the wide one); the window remembers
// one rectangle per orientation and stays inside the work area (the screen less the taskbar,
// wherever that stands). The zoom belongs to the canvas; the zoom box only shows it.
class CPicEditDialog : public CDialogBase {
public:
    static constexpr INT_PTR kResultBack = 111;
    static constexpr INT_PTR kResultNewClip = 2;
    static constexpr INT_PTR kResultClosed = 255;
    static constexpr INT_PTR kResultSessionEnd = 1;

    // Brings the dialog forward when the desktop comes back after a start request.
    using CSnipwerkDlgMonitorRegister = CForegroundMonitorRegister;

    CPicEditDialog();
    ~CPicEditDialog() override;

    void SetClipManager(CClipMgr* clipMgr) { clipMgr_ = clipMgr; }

    bool PreTranslateMessage(MSG& msg) override;

    // Start requests received while the dialog was open (read by the app-visibility monitor).
    int LaunchCount() const { return launchCount_; }
    bool SavedOk() const { return savedOk_; }
    CEditChildWnd& Canvas() { return canvas_; }

protected:
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    enum ButtonIndex { kBack, kSave, kCopy, kSend, kAddArea, kRemoveArea, kUndo, kZoomIn, kZoomOut, kSettings, kButtons };

    LayoutBox Box(UINT id) const;
    CNormalButton& Button(ButtonIndex i) { return buttons_[i]; }
    bool WideToolbar() const { return isLandscape_ && !narrowInLandscape_; }
    bool IsEdgeClip() const;

    // Layout and window geometry.
    void PlaceAtStart();
    void PlaceCanvas();
    void Arrange(bool wide);
    void AssignButtonImages();
    void AnchorRightGroup(int width);
    void FitToScreen();
    void BuildBackground();
    void PaintBackground(HDC dc);
    void CenterOnDesktop();
    void RememberWindowRect();
    void RememberWindowRect(const RECT& rect);
    // The primary screen's work area, within the screen.
    ClipRect WorkArea() const;
    void OnSize(UINT type, int cx, int cy);
    void OnDisplayChange();
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnPaint();
    std::optional<LRESULT> OnCtlColor(HDC dc, HWND control);

    // Actions.
    void OnCommand(int id, int code);
    void HandOverClip();
    void ZoomIn();
    void ZoomOut();
    void OnZoomSelected();
    void CommitZoomText();
    void ShowZoom(int percent);
    void Save();
    void Copy();
    void SendToNote();
    void SelectBrush(bool add);
    void Undo();
    void ClosePrompt();
    void OnCancel();
    void OnClipLaunch();
    void BringToFront();
    void SetStatus(UINT stringId);
    void SetButtonSet(ButtonIndex i, int set);

    // The settings dialog (with `parent`, may be null), the copy notice, the About dialog, and
    // whether Note Anytime is installed for this user.
    void ShowSettingsDialog(HWND parent);
    void ShowCopyNotice();
    void ShowAboutDialog();
    bool IsNoteAppInstalled() const;

    CClipMgr* clipMgr_ = nullptr;
    int dpiX_ = 96, dpiY_ = 96;
    CEditChildWnd canvas_;
    bool canvasCreated_ = false;
    CNormalButton buttons_[kButtons];
    COutputMgr output_;
    bool savedOk_ = false;
    bool saving_ = false;
    bool promptOpen_ = false;
    int launchCount_ = 0;
    std::unique_ptr<CSnipwerkDlgMonitorRegister> monitorRegister_;  // OnInitDialog to WM_DESTROY

    bool isLandscape_ = true;
    bool prevLandscape_ = true;
    int orientationChanges_ = 0;
    RECT landscapeRect_{}, portraitRect_{};
    RECT defaultLandscapeRect_{}, defaultPortraitRect_{};
    int frameWidth_ = 0, frameHeight_ = 0;
    bool maximized_ = false, minimized_ = false;
    bool centerNeeded_ = false;
    bool narrowInLandscape_ = false;
    bool laidOut_ = false;
    int lastSizeType_ = 100;
    int initialScreenW_ = 0, initialScreenH_ = 0;
    float separator_[4] = {};

    UniqueBrush zoomBoxBrush_, statusBrush_;
    HICON icon_ = nullptr;
};
