#pragma once
#include <windows.h>

// Base of the suite's own window classes. `this` is bound at WM_NCCREATE from the create
// parameter and unbound at WM_NCDESTROY; the destructor destroys a window still alive.
class CWindowBase {
public:
    CWindowBase() = default;
    virtual ~CWindowBase();
    CWindowBase(const CWindowBase&) = delete;
    CWindowBase& operator=(const CWindowBase&) = delete;

    // Registers `className` once per process (with the given class style, cursor and
    // background) and creates the window.
    bool Create(const wchar_t* className, DWORD exStyle, DWORD style, const wchar_t* title, int x, int y, int w,
                int h, HWND parent, UINT classStyle = CS_DBLCLKS, HBRUSH background = nullptr);
    void Destroy();

    HWND hwnd() const { return hwnd_; }

    static CWindowBase* FromHandle(HWND hwnd);

protected:
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    }
    // Called after the window is unbound; the object may delete itself here.
    virtual void OnFinalMessage() {}

private:
    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
};
