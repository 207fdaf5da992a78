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

    // Registers `className` once per module (with the given class style, cursor and background)
    // and creates the window. The class belongs to `module`, res::Module() when null, so a
    // plug-in's classes never meet a host's class of the same name. False when the window cannot
    // be made, or when `module` already has a class of that name that is not one of ours.
    bool Create(const wchar_t* className, DWORD exStyle, DWORD style, const wchar_t* title, int x, int y, int w,
                int h, HWND parent, UINT classStyle = CS_DBLCLKS, HBRUSH background = nullptr,
                HINSTANCE module = nullptr);
    void Destroy();

    HWND hwnd() const { return hwnd_; }

    // The object bound to `hwnd`, or null. Any process may overwrite a window's user data, so a
    // value that is not one of our objects bound to this very window counts as no object.
    static CWindowBase* FromHandle(HWND hwnd);

protected:
    // No exception leaves it: one that does is caught at the window procedure and the message
    // gets DefWindowProc.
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
