/*
 * Covers the primary screen with a picture that is a pure function of the pixel's position, so
 * painting and checking share one formula and no reference image is stored. The window's inverted
 * flag picks which of two pictures it paints. The threaded variant owns such a window on a second
 * thread: callers reach it with posted thread messages, and events tell them when it is ready or
 * has switched pictures.
 */
#include "KnownScreen.h"

#include <vector>

#include "PaintedPixels.h"
#include "ScreenPixels.h"
#include "TestSupport.h"

uint32_t KnownScreen::Expected(int x, int y, bool inverted) {
    // The XOR flips the three colour bytes and leaves alpha alone. At (100, 50) r is 25500 / 1919
    // = 13, g is 12750 / 1079 = 11 and b is 0xE0, as 2 + 1 is odd: 0xFF0D0BE0, inverted
    // 0xFFF2F41F.
    if (inverted)
        return Expected(x, y, false) ^ 0x00FFFFFFu;
    // Smooth ramps crossed with a grid of sharp edges: every region of the screen differs.
    const uint32_t r = static_cast<uint32_t>((x * 255) / 1919) & 0xFF;
    const uint32_t g = static_cast<uint32_t>((y * 255) / 1079) & 0xFF;
    const uint32_t b = ((x / 40 + y / 40) % 2) ? 0xE0u : static_cast<uint32_t>((x ^ y) & 0x3F);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

bool KnownScreen::IsShown() {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    for (const POINT p : {POINT{w / 7, h / 5}, POINT{w / 2, h / 2}, POINT{w - w / 9, h - h / 6}}) {
        // Captured pixels carry no alpha, so the top byte of the expected colour is masked off
        // before comparing.
        const screenpixels::Pixels pixel = screenpixels::CaptureScreen({p.x, p.y, p.x + 1, p.y + 1});
        if (pixel.data.empty() || pixel.at(0, 0) != (Expected(p.x, p.y) & 0xFFFFFF))
            return false;
    }
    return true;
}

KnownScreen::KnownScreen() {
    width_ = GetSystemMetrics(SM_CXSCREEN);
    height_ = GetSystemMetrics(SM_CYSCREEN);
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SnipTestKnownScreen";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, L"SnipTestKnownScreen", L"Known screen", WS_POPUP, 0, 0, width_, height_, nullptr,
                            nullptr, wc.hInstance, nullptr);
    // Messages handled during CreateWindowExW find no user data yet, which is why Proc tests the
    // pointer.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
    // Let the X server show it before anyone reads the screen.
    testsupport::Pause(300);
}

void KnownScreen::SetInverted(bool inverted) {
    inverted_ = inverted;
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
    testsupport::Pause(300);
}

KnownScreen::~KnownScreen() {
    DestroyWindow(hwnd_);
}

LRESULT CALLBACK KnownScreen::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        const auto* self = reinterpret_cast<const KnownScreen*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        const bool inverted = self && self->inverted_;
        PaintPixels(hwnd, [inverted](int x, int y) { return Expected(x, y, inverted); });
        return 0;
    }
    if (msg == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

KnownScreenThread::KnownScreenThread(bool takeForeground) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready, takeForeground] {
        threadId_ = GetCurrentThreadId();
        KnownScreen screen;
        hwnd_ = screen.hwnd();
        if (takeForeground)
            SetForegroundWindow(screen.hwnd());
        // threadId_ and hwnd_ are written before this event is set, so they can be read after the
        // constructor's wait. Creating the window has also given the thread a queue to post to.
        SetEvent(ready);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // Thread messages belong to no window, so DispatchMessageW would drop them; they are
            // handled here.
            if (msg.message == kHide) {
                ShowWindow(screen.hwnd(), SW_HIDE);
                continue;
            }
            if (msg.message == kInvert) {
                screen.SetInverted(msg.wParam != 0);
                SetEvent(reinterpret_cast<HANDLE>(msg.lParam));
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    });
    WaitForSingleObject(ready, 20000);
    CloseHandle(ready);
}

KnownScreenThread::~KnownScreenThread() {
    // Ends the GetMessageW loop, so the window is destroyed on the thread that made it, as
    // DestroyWindow requires.
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
}

void KnownScreenThread::Hide() {
    PostThreadMessageW(threadId_, kHide, 0, 0);
}

void KnownScreenThread::SetInverted(bool inverted) {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PostThreadMessageW(threadId_, kInvert, inverted ? 1 : 0, reinterpret_cast<LPARAM>(done));
    WaitForSingleObject(done, 5000);
    CloseHandle(done);
}

bool KnownScreenThread::WaitUntilShown(DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (KnownScreen::IsShown())
            return true;
        if (GetTickCount() - start > ms)
            return false;
        Sleep(20);
    }
}
