#pragma once
#include <windows.h>

#include <cstdint>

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
