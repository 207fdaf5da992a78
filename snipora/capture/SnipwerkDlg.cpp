#include "snipora/capture/SnipwerkDlg.h"

#include "framework/WindowSearch.h"
#include "snipora/app/Messages.h"

CSnipwerkDlg::CSnipwerkDlg() : CDialogBase(102) {}

void CSnipwerkDlg::Reset() {
    captured_ = false;
}

BOOL CSnipwerkDlg::OnInitDialog() {
    winsearch::SetRoleProp(hwnd(), kPropClipWindow);
    winsearch::AllowMessageFromLowerIntegrity(hwnd(), WM_CLIP_LAUNCH);
    winsearch::AllowMessageFromLowerIntegrity(hwnd(), WM_CLOSE);
    if (autoStart_)
        BeginClip();
    return FALSE;
}

void CSnipwerkDlg::BeginClip() {
    // Capturing and the full-screen clip arrive with the capture code; until then the window
    // keeps waiting hidden for the next request.
}

void CSnipwerkDlg::OnClipLaunch() {
    ++launchCount_;
    if (captured_) {
        EndDialog(kResultRestartCapture);
        return;
    }
    BeginClip();
}

bool CSnipwerkDlg::PreTranslateMessage(MSG& msg) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN)
        return true;
    return false;
}

std::optional<LRESULT> CSnipwerkDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CLIP_LAUNCH:
    case WM_CLIP_LAUNCH_ALT:
        OnClipLaunch();
        return 0;
    case WM_CLOSE:
        Reset();
        EndDialog(IDCANCEL);
        return 0;
    case WM_ENDSESSION:
        if (wParam)
            EndDialog(1);
        return 0;
    case WM_QUERYDRAGICON:
        return 0;
    default:
        return CDialogBase::HandleMessage(msg, wParam, lParam);
    }
}
