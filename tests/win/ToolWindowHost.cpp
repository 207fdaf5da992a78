// Shows Snipora's tool window over a hidden stand-in for the clip window, for tests that need a
// process of its own (the screen dpi is read when a process starts). The stand-in records what
// the tool window sends it in its properties: "ToolHost_Shape", the last shape (shape + 1), and
// "ToolHost_Closes", how many close requests arrived. It closes nothing itself; the program
// ends with exit code 0 when its thread is sent WM_QUIT.
#include <windows.h>

#include "framework/GdiplusSession.h"
#include "framework/Window.h"
#include "snipora/core/Messages.h"
#include "snipora/capture/ToolWnd.h"

namespace {

class CTargetWindow : public CWindowBase {
protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_CLIP_SETSHAPE) {
            SetPropW(hwnd(), L"ToolHost_Shape", reinterpret_cast<HANDLE>(lParam + 1));
            return 0;
        }
        if (msg == WM_CLOSE) {
            const auto closes = reinterpret_cast<INT_PTR>(GetPropW(hwnd(), L"ToolHost_Closes"));
            SetPropW(hwnd(), L"ToolHost_Closes", reinterpret_cast<HANDLE>(closes + 1));
            return 0;
        }
        return CWindowBase::HandleMessage(msg, wParam, lParam);
    }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    GdiplusSession gdiplus;
    CTargetWindow target;
    if (!target.Create(L"SniporaToolHostTarget", WS_EX_TOOLWINDOW, WS_POPUP, L"ToolHost", 0, 0, 1, 1, nullptr))
        return 1;
    SetPropW(target.hwnd(), L"ToolHost_Target", reinterpret_cast<HANDLE>(1));
    {
        CToolWnd tool;
        tool.SetTarget(target.hwnd());
        if (!tool.Create(target.hwnd()))
            return 1;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (tool.PreTranslateMessage(msg) || IsDialogMessageW(tool.hwnd(), &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return static_cast<int>(msg.wParam);
    }
}
