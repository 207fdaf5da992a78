#include "snipora/capture/SnipwerkDlg.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>

#include "snipora/core/ClipShapeSetting.h"
#include "snipora/core/LaunchRequests.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "common/SessionHelpers.h"
#include "framework/GdiScopes.h"
#include "framework/WindowSearch.h"
#include "snipora/core/Messages.h"
#include "snipora/core/SiblingPrograms.h"
#include "base/ClipGeometry.h"
#include "snipora/capture/ClipMgr.h"
#include "snipora/dialogs/VideoWarnningDlg.h"

namespace {

constexpr wchar_t kToolWindowProp[] = L"Snipora_ToolWindow";
constexpr UINT kRestackToolWindow = WM_APP + 1;
constexpr Gdiplus::ARGB kDefaultOutline = 0xFFFF0000;
constexpr Gdiplus::REAL kOutlineWidth = 2.0f;

bool IsShapeWithCrossCursor(ClipShape shape) {
    return shape == ClipShape::Rectangle || shape == ClipShape::Ellipse;
}

}  // namespace

const wchar_t* const CSnipwerkDlg::kVideoPrograms[5] = {L"drentv", L"drenvideo", L"drendvd", L"drenbdplayer",
                                                         L"drenmediacast"};

CSnipwerkDlg::CSnipwerkDlg() : CDialogBase(102) {
    crossCursor_ = LoadCursorW(nullptr, IDC_CROSS);
    outlinePen_ = std::make_unique<Gdiplus::Pen>(Gdiplus::Color(kDefaultOutline), kOutlineWidth);
    clipShape_ = ReadClipShape();
}

CSnipwerkDlg::~CSnipwerkDlg() = default;

bool CSnipwerkDlg::IsLandscape() {
    return GetSystemMetrics(SM_CYSCREEN) < GetSystemMetrics(SM_CXSCREEN);
}

BOOL CSnipwerkDlg::OnInitDialog() {
    orientationNow_ = orientationAtStart_ = IsLandscape();
    // Palm contacts are delivered too; touch may be missing altogether, which is fine.
    RegisterTouchWindow(hwnd(), TWF_WANTPALM);

    // Findable before a clip starts, so that requests sent while it starts queue up here.
    AnnounceRole(kPropClipWindow);
    winsearch::AllowMessageFromLowerIntegrity(hwnd(), WM_CLIP_LAUNCH);
    winsearch::AllowMessageFromLowerIntegrity(hwnd(), WM_CLOSE);
    monitorRegister_ = std::make_unique<CSnipwerkDlgMonitorRegister>(hwnd());

    if (captured_) {
        // Back from the editor: the same screenshot under a fresh mask.
        WindowDc dc(hwnd());
        if (clipMgr_)
            clipMgr_->BuildOverlay(dc.get());
        if (!ShowFullScreen())
            HideWaiting();  // a start request ends this capture and starts a fresh one
    } else if (autoStart_) {
        Sleep(200);
        BeginClip();
        JoinQueuedRequests();
    } else {
        HideWaiting();
    }
    return FALSE;  // the keyboard focus is left alone
}

void CSnipwerkDlg::JoinQueuedRequests() {
    // Requests that came while this clip was being started are served by it: a burst of them
    // gives one clip, not a restart for each.
    if (captured_)
        launchCount_ += launchrequest::DropQueued(hwnd());
}

void CSnipwerkDlg::HideWaiting() {
    ShowWindow(hwnd(), SW_HIDE);
    SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSnipwerkDlg::BeginClip() {
    // One walk of the process list answers for the whole list. While this window's own notice
    // is open, a request only brings it forward, whether or not the program still runs.
    if (videoNoticeOpen_ || FirstProcessInConsoleSession(kVideoPrograms, 5) >= 0) {
        if (HWND notice = winsearch::FindTopLevelWindowWithProp(kPropViderWarningWindow)) {
            PostMessageW(notice, WM_CLIP_VIDEONOTICE, 0, 0);
            return;
        }
        StartSiblingProgram(L"Unveil.exe", nullptr);
        ForceForegroundRaiseFirst(hwnd());
        HideWaiting();
        // No clip: the notice says why. Requests that come while it is open find it by its
        // property and only bring it forward; afterwards the window waits hidden for the next.
        videoNoticeOpen_ = true;
        CVideoWarnningDlg notice;
        notice.DoModal(hwnd());
        videoNoticeOpen_ = false;
        return;
    }
    if (!StartClip())
        return;  // nothing to cut from: stay hidden, as before the request
    // Show the frozen screen before anything slower happens.
    UpdateWindow(hwnd());
    StartSiblingProgram(L"Unveil.exe", nullptr);
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    ForceForegroundRaiseFirst(hwnd());
    KeepToolWindowAbove();
}

void CSnipwerkDlg::KeepToolWindowAbove() {
    // The tool window belongs right above the clip window, and only there: it is never topmost,
    // so a program the user switches to covers both. An owned window stays above its owner on
    // Windows; where a window system restacks only the raised owner (Wine without a window
    // manager), this puts the tool window back between the owner and whatever is above it.
    HWND tool = toolWnd_.hwnd();
    if (!toolWnd_.IsOpen() || !IsWindowVisible(tool))
        return;
    HWND above = GetWindow(hwnd(), GW_HWNDPREV);
    if (above == tool)
        return;
    SetWindowPos(tool, above ? above : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool CSnipwerkDlg::StartClip() {
    clipShape_ = ReadClipShape();
    if (clipMgr_) {
        if (!clipMgr_->Prepare()) {
            // No screenshot or no images: nothing to cut from. Keep waiting, hidden and without
            // taking the focus, for the next request.
            clipMgr_->Reset();
            HideWaiting();
            return false;
        }
        captured_ = 1;
        WindowDc dc(hwnd());
        clipMgr_->BuildOverlay(dc.get());
        clipMgr_->SetClipType(clipShape_);
    }
    if (!ShowFullScreen()) {
        if (clipMgr_)
            clipMgr_->Reset();
        captured_ = 0;
        HideWaiting();
        return false;
    }
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    ForceForegroundRaiseFirst(hwnd());
    InvalidateRect(hwnd(), nullptr, FALSE);
    return true;
}

void CSnipwerkDlg::LoadOutlinePen() {
    CRegistryMgr registry;
    DWORD ink = 0;
    Gdiplus::ARGB color = kDefaultOutline;
    if (registry.KeyExists(regnames::kColor) && registry.GetExactDWORD(regnames::kColor, regnames::kInk, ink))
        color = PackedToArgb(ink);
    outlinePen_->SetColor(Gdiplus::Color(color));
    outlinePen_->SetWidth(kOutlineWidth);
}

bool CSnipwerkDlg::RebuildBackBuffer() {
    // The buffer of the previous clip is written over when the screen kept its size.
    if (!back_.CreateOrKeep(screenWidth_, screenHeight_, DibSurface::GdiplusView::None) || !back_.Dc()) {
        back_.Reset();
        return false;
    }
    // The masked image, as the memory DC of the clip manager holds it.
    if (clipMgr_ && clipMgr_->MaskedDc())
        BitBlt(back_.Dc(), 0, 0, screenWidth_, screenHeight_, clipMgr_->MaskedDc(), 0, 0, SRCCOPY);
    return true;
}

bool CSnipwerkDlg::ShowFullScreen() {
    screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
    screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
    // Without its picture the window would cover the screen with nothing: it stays hidden.
    if (!RebuildBackBuffer())
        return false;
    SetWindowPos(hwnd(), nullptr, 0, 0, screenWidth_, screenHeight_, SWP_NOZORDER | SWP_NOACTIVATE);
    LoadOutlinePen();

    SetWindowLongPtrW(hwnd(), GWL_EXSTYLE, GetWindowLongPtrW(hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    ForceForegroundRaiseFirst(hwnd());
    InvalidateRect(hwnd(), nullptr, FALSE);
    UpdateWindow(hwnd());  // the masked screen first, then the tool window

    if (toolWnd_.IsOpen())
        toolWnd_.Destroy();
    if (!winsearch::FindTopLevelWindowWithProp(kToolWindowProp)) {
        toolWnd_.SetTarget(hwnd());
        if (toolWnd_.Create(hwnd()))
            toolWnd_.Show(true);
    }
    return true;
}

void CSnipwerkDlg::ShowToolWindow(bool visible) {
    if (toolWnd_.IsOpen())
        toolWnd_.Show(visible);
    if (visible)
        KeepToolWindowAbove();
}

void CSnipwerkDlg::PresentBackBuffer(const RECT* dirty) {
    if (!back_)
        return;
    // Through WM_PAINT rather than a window DC: Wine shows what a window draws outside
    // WM_PAINT only when it next flushes the window's surface, which lags a drag.
    InvalidateRect(hwnd(), dirty, FALSE);
    UpdateWindow(hwnd());
}

void CSnipwerkDlg::Reset() {
    // The back buffer's memory stays for the next clip (the window is hidden until then and
    // the buffer is drawn again before it shows).
    if (toolWnd_.IsOpen())
        toolWnd_.Destroy();
    dragging_ = false;
    monitorRegister_.reset();
}

void CSnipwerkDlg::OnDragStart(int x, int y) {
    dragging_ = true;
    LoadOutlinePen();  // the settings may have changed while the clip was shown
    ShowToolWindow(false);
    selection_ = RECT{x, y, x, y};
    lastPoint_ = POINT{x, y};
    if (clipMgr_ && clipMgr_->Strategy())
        clipMgr_->Strategy()->OnButtonDown(x, y);
    SetCapture(hwnd());
}

void CSnipwerkDlg::OnDragUpdate(int x, int y) {
    HDC backDc = back_.Dc();
    if (!dragging_ || !backDc)
        return;
    selection_.right = x;
    selection_.bottom = y;
    const ClipRect n = Normalized(ClipRect{selection_.left, selection_.top, selection_.right, selection_.bottom});
    switch (clipShape_) {
    case ClipShape::Rectangle:
    case ClipShape::Ellipse: {
        if (!clipMgr_ || !clipMgr_->ClearDc() || !clipMgr_->MaskedDc())
            return;
        // Unmasked inside the shape, masked outside: two block copies and a clip path.
        BitBlt(backDc, 0, 0, screenWidth_, screenHeight_, clipMgr_->ClearDc(), 0, 0, SRCCOPY);
        BeginPath(backDc);
        if (clipShape_ == ClipShape::Rectangle)
            Rectangle(backDc, n.left, n.top, n.right, n.bottom);
        else
            Ellipse(backDc, n.left, n.top, n.right, n.bottom);
        EndPath(backDc);
        SelectClipPath(backDc, RGN_DIFF);
        BitBlt(backDc, 0, 0, screenWidth_, screenHeight_, clipMgr_->MaskedDc(), 0, 0, SRCCOPY);
        SelectClipRgn(backDc, nullptr);
        {
            Gdiplus::Graphics graphics(backDc);
            if (clipShape_ == ClipShape::Rectangle)
                graphics.DrawRectangle(outlinePen_.get(), n.left, n.top, n.Width(), n.Height());
            else
                graphics.DrawEllipse(outlinePen_.get(), n.left, n.top, n.Width(), n.Height());
        }
        PresentBackBuffer();
        break;
    }
    case ClipShape::FreeForm:
    case ClipShape::Edge: {
        if (clipMgr_)
            clipMgr_->Track(x, y);
        {
            Gdiplus::Graphics graphics(backDc);
            graphics.DrawLine(outlinePen_.get(), lastPoint_.x, lastPoint_.y, x, y);
        }
        // Only the new segment changed.
        RECT dirty{std::min<LONG>(lastPoint_.x, x) - 3, std::min<LONG>(lastPoint_.y, y) - 3,
                   std::max<LONG>(lastPoint_.x, x) + 4, std::max<LONG>(lastPoint_.y, y) + 4};
        lastPoint_ = POINT{x, y};
        PresentBackBuffer(&dirty);
        break;
    }
    }
}

void CSnipwerkDlg::OnDragEnd(int x, int y) {
    selection_.right = x;
    selection_.bottom = y;
    lastPoint_ = POINT{x, y};
    if (GetCapture() == hwnd())
        ReleaseCapture();
    if (clipMgr_ && dragging_) {
        clipMgr_->Track(x, y);
        CAbstractClipMgr* strategy = clipMgr_->Strategy();
        if (strategy)
            strategy->OnButtonUp(x, y);
        if (strategy && strategy->IsClipReady()) {
            dragging_ = false;
            EndDialog(kResultClipReady);
            return;
        }
        if (back_ && clipMgr_->MaskedDc())
            BitBlt(back_.Dc(), 0, 0, screenWidth_, screenHeight_, clipMgr_->MaskedDc(), 0, 0, SRCCOPY);
        PresentBackBuffer();
        ShowToolWindow(true);
    }
    dragging_ = false;
}

void CSnipwerkDlg::AbandonDrag() {
    // As a release without a selection: the outline goes, the tool window comes back, and the
    // release that follows finds no drag.
    dragging_ = false;
    if (GetCapture() == hwnd())
        ReleaseCapture();
    if (back_ && clipMgr_ && clipMgr_->MaskedDc())
        BitBlt(back_.Dc(), 0, 0, screenWidth_, screenHeight_, clipMgr_->MaskedDc(), 0, 0, SRCCOPY);
    PresentBackBuffer();
    ShowToolWindow(true);
}

void CSnipwerkDlg::OnSetShape(LPARAM shape) {
    // A new shape replaces the strategy, and with it the drag in progress: the new strategy
    // never saw its press, so its release must not report a clip the user did not draw.
    if (dragging_)
        AbandonDrag();
    clipShape_ = ClipShapeFromValue(static_cast<int64_t>(shape));
    if (clipMgr_)
        clipMgr_->SetClipType(clipShape_);
}

bool CSnipwerkDlg::OnTouch(WPARAM wParam, LPARAM lParam) {
    const UINT count = LOWORD(wParam);
    if (count == 0)
        return false;
    std::unique_ptr<TOUCHINPUT[]> inputs(new TOUCHINPUT[count]);
    HTOUCHINPUT handle = reinterpret_cast<HTOUCHINPUT>(lParam);
    if (!GetTouchInputInfo(handle, count, inputs.get(), sizeof(TOUCHINPUT)))
        return false;
    for (UINT i = 0; i < count; ++i) {
        const TOUCHINPUT& input = inputs[i];
        if (!(input.dwFlags & TOUCHEVENTF_PRIMARY))
            continue;
        POINT p{TOUCH_COORD_TO_PIXEL(input.x), TOUCH_COORD_TO_PIXEL(input.y)};
        ScreenToClient(hwnd(), &p);
        if (input.dwFlags & TOUCHEVENTF_DOWN)
            OnDragStart(p.x, p.y);
        else if (input.dwFlags & TOUCHEVENTF_MOVE)
            OnDragUpdate(p.x, p.y);
        else if (input.dwFlags & TOUCHEVENTF_UP)
            OnDragEnd(p.x, p.y);
    }
    CloseTouchInputHandle(handle);
    return true;
}

void CSnipwerkDlg::OnClipLaunch() {
    ++launchCount_;
    if (monitorRegister_)
        monitorRegister_->CountLaunch();
    if (IsEnding()) {
        launchrequest::MarkPending();  // on its way out: the next clip window takes it
        return;
    }
    if (captured_) {
        EndDialog(kResultRestartCapture);
        return;
    }
    BeginClip();
    JoinQueuedRequests();
}

void CSnipwerkDlg::OnDisplayChange() {
    orientationNow_ = IsLandscape();
    if (orientationNow_ != orientationAtStart_) {
        orientationAtStart_ = orientationNow_;
        EndDialog(IDCANCEL);
    }
}

bool CSnipwerkDlg::PreTranslateMessage(MSG& msg) {
    if (msg.message != WM_KEYDOWN)
        return false;
    if (msg.wParam == VK_RETURN)
        return true;
    if (msg.wParam == VK_ESCAPE && (msg.hwnd == hwnd() || IsChild(hwnd(), msg.hwnd))) {
        Reset();
        EndDialog(IDCANCEL);
        return true;
    }
    return false;
}

std::optional<LRESULT> CSnipwerkDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PaintDc paint(hwnd());
        if (!IsIconic(hwnd()) && back_.Dc()) {
            const RECT& r = paint.paint().rcPaint;  // the system clips to it anyway
            BitBlt(paint.get(), r.left, r.top, r.right - r.left, r.bottom - r.top, back_.Dc(), r.left, r.top, SRCCOPY);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return back_ ? 1 : std::optional<LRESULT>();
    case WM_QUERYDRAGICON:
        return 0;
    case WM_WINDOWPOSCHANGED:
        // Raising or activating this window may put it above its tool window; restack once
        // the system has finished with the change.
        if (!(reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOZORDER))
            PostMessageW(hwnd(), kRestackToolWindow, 0, 0);
        return std::nullopt;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            PostMessageW(hwnd(), kRestackToolWindow, 0, 0);
        return std::nullopt;
    case kRestackToolWindow:
        KeepToolWindowAbove();
        return 0;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == hwnd() && IsShapeWithCrossCursor(clipShape_)) {
            SetCursor(crossCursor_);
            return TRUE;
        }
        return std::nullopt;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        OnDragStart(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnDragUpdate(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        OnDragEnd(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_TOUCH:
        if (OnTouch(wParam, lParam))
            return 0;
        return std::nullopt;
    case WM_CLOSE:
        Reset();
        EndDialog(IDCANCEL);
        return 0;
    case WM_DESTROY:
        Reset();
        return std::nullopt;
    case WM_NCDESTROY:
        // The system drops what is still queued for a destroyed window.
        launchrequest::KeepQueued(hwnd());
        return std::nullopt;
    case WM_DISPLAYCHANGE:
        OnDisplayChange();
        return 0;
    case WM_ENDSESSION:
        if (wParam)
            EndDialog(1);
        return 0;
    case WM_CLIP_SETSHAPE:
        OnSetShape(lParam);
        return 0;
    case WM_CLIP_LAUNCH:
    case WM_CLIP_LAUNCH_ALT:
        OnClipLaunch();
        return 0;
    default:
        return CDialogBase::HandleMessage(msg, wParam, lParam);
    }
}
