#include "KnownScreen.h"

#include <vector>

#include "TestSupport.h"

uint32_t KnownScreen::Expected(int x, int y, bool inverted) {
    if (inverted)
        return Expected(x, y, false) ^ 0x00FFFFFFu;
    // Smooth ramps crossed with a grid of sharp edges: every region of the screen differs.
    const uint32_t r = static_cast<uint32_t>((x * 255) / 1919) & 0xFF;
    const uint32_t g = static_cast<uint32_t>((y * 255) / 1079) & 0xFF;
    const uint32_t b = ((x / 40 + y / 40) % 2) ? 0xE0u : static_cast<uint32_t>((x ^ y) & 0x3F);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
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
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        const int w = client.right, h = client.bottom;
        const auto* self = reinterpret_cast<const KnownScreen*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        const bool inverted = self && self->inverted_;
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[static_cast<size_t>(y) * w + x] = Expected(x, y, inverted);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, pixels.data(), &info, DIB_RGB_COLORS);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
