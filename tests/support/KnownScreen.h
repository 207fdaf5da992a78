#pragma once
#include <windows.h>

#include <cstdint>
#include <thread>

// A window that covers the primary screen with a known picture, so that what a capture takes
// can be compared pixel for pixel. Not topmost: the program under test may cover it.
class KnownScreen {
public:
    KnownScreen();
    ~KnownScreen();
    KnownScreen(const KnownScreen&) = delete;
    KnownScreen& operator=(const KnownScreen&) = delete;

    // The picture's colour at (x, y), as opaque 0xFFRRGGBB; `inverted` gives the second
    // picture (every colour inverted), for checking that a new capture was taken.
    static uint32_t Expected(int x, int y, bool inverted = false);
    // Whether the screen shows the (not inverted) picture now, at a few points spread over it.
    static bool IsShown();
    // Switches the window to the inverted picture (or back) and waits until it is shown.
    void SetInverted(bool inverted);
    HWND hwnd() const { return hwnd_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
    bool inverted_ = false;
    int width_ = 0;
    int height_ = 0;
};

// The known picture on a thread of its own that always handles its messages: the programs under
// test send messages to it (activation, z-order) while the test thread waits.
class KnownScreenThread {
public:
    // Returns once the window is made and painted; `takeForeground` makes it the foreground window
    // (the window a program started next finds in front).
    explicit KnownScreenThread(bool takeForeground = false);
    ~KnownScreenThread();
    KnownScreenThread(const KnownScreenThread&) = delete;
    KnownScreenThread& operator=(const KnownScreenThread&) = delete;

    HWND hwnd() const { return hwnd_; }
    // Takes the picture off the real screen.
    void Hide();
    // Shows the picture or its inverse (behind whatever covers it) and waits until it is drawn.
    void SetInverted(bool inverted);
    // Waits until the screen shows the (not inverted) picture (KnownScreen::IsShown); false when
    // it does not within `ms`.
    static bool WaitUntilShown(DWORD ms);

private:
    static constexpr UINT kHide = WM_APP + 1;
    static constexpr UINT kInvert = WM_APP + 2;
    std::thread thread_;
    DWORD threadId_ = 0;
    HWND hwnd_ = nullptr;
};
