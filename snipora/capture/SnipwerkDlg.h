#pragma once
#include <windows.h>

#include "framework/Dialog.h"

// The full-screen clip window. Shown modally by the main loop again and again; while no clip
// runs it stays hidden and waits for a start request (WM_CLIP_LAUNCH) from a second start.
class CSnipwerkDlg : public CDialogBase {
public:
    CSnipwerkDlg();

    void SetAutoStart(bool on) { autoStart_ = on; }
    void SetCaptured(bool on) { captured_ = on; }
    bool Captured() const { return captured_; }
    void Reset();

    // Start requests received since construction.
    int LaunchCount() const { return launchCount_; }

    bool PreTranslateMessage(MSG& msg) override;

protected:
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void OnClipLaunch();
    void BeginClip();

    bool captured_ = false;
    bool autoStart_ = true;
    int launchCount_ = 0;
};
