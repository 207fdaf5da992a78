#pragma once
#include <windows.h>

#include <memory>

#include "base/ClipShape.h"
#include "framework/Dialog.h"
#include "framework/DibSurface.h"
#include "framework/GdiplusSession.h"
#include "snipora/capture/ToolWnd.h"
#include "snipora/core/MetroMonitorRegister.h"

class CClipMgr;

// The full-screen clip window. The main loop shows it modally again and again. Each time it
// starts a clip at once (auto-start), shows an earlier capture again (captured), or stays
// hidden and waits for a start request (WM_CLIP_LAUNCH). While a clip runs it covers the
// primary screen with the masked screenshot, shows the tool window, follows mouse, pen and
// touch input, and ends with 255 as soon as the shape reports a usable selection.
// Results: 255 clip ready, 111 restart with a fresh capture, 2 cancelled or the screen
// turned, 1 the session is ending.
class CSnipwerkDlg : public CDialogBase {
public:
    // Brings the window forward when the desktop comes back from a store app or the Start
    // screen after a start request (see CForegroundMonitorRegister).
    using CSnipwerkDlgMonitorRegister = CForegroundMonitorRegister;

    CSnipwerkDlg();
    ~CSnipwerkDlg() override;

    void SetClipMgr(CClipMgr* clipMgr) { clipMgr_ = clipMgr; }
    void SetAutoStart(bool on) { autoStart_ = on ? 1 : 0; }
    void SetCaptured(bool on) { captured_ = on ? 1 : 0; }
    bool Captured() const { return captured_ != 0; }
    // Drops the tool window and ends a drag; the capture stays.
    void Reset();

    int LaunchCount() const { return launchCount_; }

    bool PreTranslateMessage(MSG& msg) override;

    // The executable names (lower case, matched as substrings) of the video programs during
    // which no clip starts: they show protected content the capture must not take.
    static const wchar_t* const kVideoPrograms[5];

protected:
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void BeginClip();
    bool StartClip();
    bool ShowFullScreen();
    void HideWaiting();
    void LoadOutlinePen();
    bool RebuildBackBuffer();
    void PresentBackBuffer(const RECT* dirty = nullptr);

    void OnDragStart(int x, int y);
    void OnDragUpdate(int x, int y);
    void OnDragEnd(int x, int y);
    void AbandonDrag();
    void OnSetShape(LPARAM shape);
    bool OnTouch(WPARAM wParam, LPARAM lParam);
    void OnClipLaunch();
    void JoinQueuedRequests();
    void OnDisplayChange();
    void ShowToolWindow(bool visible);
    void KeepToolWindowAbove();
    static bool IsLandscape();

    CToolWnd toolWnd_;
    CClipMgr* clipMgr_ = nullptr;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    ClipShape clipShape_ = ClipShape::Rectangle;
    HCURSOR crossCursor_ = nullptr;
    std::unique_ptr<Gdiplus::Pen> outlinePen_;
    bool dragging_ = false;
    RECT selection_{};
    POINT lastPoint_{};
    int captured_ = 0;
    DibSurface back_;  // what WM_PAINT shows
    int autoStart_ = 1;
    bool orientationNow_ = true;
    bool orientationAtStart_ = true;
    int launchCount_ = 0;
    bool videoNoticeOpen_ = false;
    // From OnInitDialog to Reset.
    std::unique_ptr<CSnipwerkDlgMonitorRegister> monitorRegister_;
};
