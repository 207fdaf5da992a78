// The editor's canvas in a window of the test's own over the real screen and a real clip
// manager: its scroll bars, the view following a dragged frame, the keys it keeps from the
// dialog manager, and the gesture handles it is given.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ClipOverKnownScreen.h"
#include "KnownScreen.h"
#include "ScreenPixels.h"
#include "TestSupport.h"
#include "common/RegistryNames.h"
#include "framework/GdiScopes.h"
#include "snipora/capture/ClipMgr.h"
#include "snipora/editor/EditChildWnd.h"

namespace {

// Replaces the test program's import of `function` from `dll`. Wine has no gesture input (its
// GetGestureInfo fails for every handle), so the gesture handles the canvas closes are counted
// by standing in for CloseGestureInfoHandle.
bool ReplaceImport(const char* dll, const char* function, void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    bool replaced = false;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0)
            continue;
        auto* names =
            reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0)
                continue;
            DWORD protection = 0;
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &protection);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection, &protection);
            replaced = true;
        }
    }
    return replaced;
}

std::vector<HGESTUREINFO>& ClosedGestures() {
    static std::vector<HGESTUREINFO> closed;
    return closed;
}

BOOL WINAPI RecordGestureClose(HGESTUREINFO handle) {
    ClosedGestures().push_back(handle);
    return TRUE;
}

// The window the canvas lives in; it counts the close requests the canvas sends it.
class Host {
public:
    Host() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SnipTestCanvasHost";
        RegisterClassW(&wc);
        hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 640, 400,
                                nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Host() { DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }
    int closeRequests = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_CLOSE) {
            if (auto* self = reinterpret_cast<Host*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
                ++self->closeRequests;
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    HWND hwnd_ = nullptr;
};

class EditCanvasTest : public ClipOverKnownScreen {
protected:
    void SetUp() override {
        ClipOverKnownScreen::SetUp();
        if (HasFatalFailure())
            return;
        host_ = std::make_unique<Host>();
        ASSERT_TRUE(canvas_.CreateChild(host_->hwnd()));
        SetWindowPos(canvas_.hwnd(), nullptr, 0, 0, 600, 360, SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    void TearDown() override {
        canvas_.Destroy();
        host_.reset();
        ClipOverKnownScreen::TearDown();
    }

    // A rectangle clip handed over as the dialog does it.
    void HandOverRectangle(const RECT& r) {
        clip_.SetClipType(ClipShape::Rectangle);
        clip_.Strategy()->OnButtonDown(r.left, r.top);
        clip_.Track(r.right, r.bottom);
        clip_.Strategy()->OnButtonUp(r.right, r.bottom);
        clip_.ComposeClip();
        canvas_.SetClipManager(&clip_);
        canvas_.HandOver(r, clip_.ResultImage(), ClipShape::Rectangle);
        canvas_.SaveZoomAnchor(false);
        canvas_.RecenterOnClip();
        UpdateWindow(canvas_.hwnd());
    }

    LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }

    std::unique_ptr<Host> host_;
    CEditChildWnd canvas_;
};

TEST_F(EditCanvasTest, ScrollBarStepsMoveTenPixelsAndPagesToo) {
    HandOverRectangle({300, 200, 500, 300});
    const POINT start = canvas_.ScrollPosition();
    ASSERT_GT(start.y, 20);
    struct Step {
        int bar;
        int code;
        int dx, dy;
    } steps[] = {{WM_VSCROLL, SB_PAGEDOWN, 0, 10}, {WM_VSCROLL, SB_PAGEUP, 0, -10}, {WM_VSCROLL, SB_LINEDOWN, 0, 10},
                 {WM_VSCROLL, SB_LINEUP, 0, -10},  {WM_HSCROLL, SB_PAGEDOWN, 10, 0}, {WM_HSCROLL, SB_PAGEUP, -10, 0}};
    for (const Step& s : steps) {
        const POINT before = canvas_.ScrollPosition();
        SendMessageW(canvas_.hwnd(), s.bar, MAKEWPARAM(s.code, 0), 0);
        const POINT after = canvas_.ScrollPosition();
        EXPECT_EQ(after.x - before.x, s.dx) << "message " << s.bar << " code " << s.code;
        EXPECT_EQ(after.y - before.y, s.dy) << "message " << s.bar << " code " << s.code;
        const int bar = s.bar == WM_VSCROLL ? SB_VERT : SB_HORZ;
        EXPECT_EQ(GetScrollPos(canvas_.hwnd(), bar), s.bar == WM_VSCROLL ? after.y : after.x);
    }
    // The bottom stops at the last page.
    SendMessageW(canvas_.hwnd(), WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    RECT client{};
    GetClientRect(canvas_.hwnd(), &client);
    EXPECT_EQ(canvas_.ScrollPosition().y, GetSystemMetrics(SM_CYSCREEN) - client.bottom);
}

TEST_F(EditCanvasTest, DraggedFrameTakesTheViewAlongOnlyWhileItsEdgeLeavesIt) {
    HandOverRectangle({300, 200, 500, 300});
    RECT client{};
    GetClientRect(canvas_.hwnd(), &client);
    const POINT start = canvas_.ScrollPosition();
    // The right handle, dragged to the view's right edge and beyond it.
    POINT p = canvas_.ImageToClient(500, 250);
    SendMessageW(canvas_.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(p));
    for (int x = p.x + 20; x <= client.right + 60; x += 20)
        SendMessageW(canvas_.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, At({x, p.y}));
    const POINT scrolled = canvas_.ScrollPosition();
    EXPECT_GT(scrolled.x, start.x) << "the frame's edge left the view to the right";
    EXPECT_EQ(scrolled.y, start.y);
    // Back to the left inside the view: the view stays.
    const POINT inside = canvas_.ImageToClient(520, 250);
    SendMessageW(canvas_.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, At(inside));
    EXPECT_EQ(canvas_.ScrollPosition().x, scrolled.x);
    SendMessageW(canvas_.hwnd(), WM_LBUTTONUP, 0, At(inside));
    EXPECT_EQ(canvas_.ClipRect().right, 520);
    EXPECT_EQ(clip_.Strategy()->GetClipRect().right, 520);
}

TEST_F(EditCanvasTest, EscapeAsksTheParentToCloseAndEnterIsKept) {
    HandOverRectangle({300, 200, 500, 300});
    MSG escape{canvas_.hwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(canvas_.PreTranslateMessage(escape)) << "the dialog manager must not see it";
    EXPECT_EQ(host_->closeRequests, 1);
    MSG enter{canvas_.hwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(canvas_.PreTranslateMessage(enter));
    MSG tab{canvas_.hwnd(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_FALSE(canvas_.PreTranslateMessage(tab));
    // Keys for other windows are not the canvas's.
    MSG other{host_->hwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_FALSE(canvas_.PreTranslateMessage(other));
    EXPECT_EQ(host_->closeRequests, 1);
}

TEST_F(EditCanvasTest, GestureHandlesAreClosedEvenWhenTheirInformationCannotBeRead) {
    ASSERT_TRUE(ReplaceImport("user32.dll", "CloseGestureInfoHandle", reinterpret_cast<void*>(RecordGestureClose)));
    HandOverRectangle({300, 200, 500, 300});
    ClosedGestures().clear();
    const auto handle = reinterpret_cast<HGESTUREINFO>(static_cast<ULONG_PTR>(0x5150));
    SendMessageW(canvas_.hwnd(), WM_GESTURE, 0, reinterpret_cast<LPARAM>(handle));
    ASSERT_EQ(ClosedGestures().size(), 1u);
    EXPECT_EQ(ClosedGestures().front(), handle);
    EXPECT_FLOAT_EQ(canvas_.Zoom(), 1.0f);
}

}  // namespace

// A closed canvas leaves its back buffer to the next one: the next canvas of the same size
// shows its own view in it, pixel for pixel what a canvas with a new buffer shows, never what
// the closed one last showed (here the same clip scrolled elsewhere).
TEST_F(EditCanvasTest, KeptBackBufferShowsOnlyTheNewCanvasView) {
    SetWindowPos(host_->hwnd(), nullptr, 0, 0, 1240, 400, SWP_NOZORDER | SWP_NOMOVE);
    HandOverRectangle({300, 200, 500, 300});
    auto open = [&](CEditChildWnd& canvas) {
        ASSERT_TRUE(canvas.CreateChild(host_->hwnd()));
        SetWindowPos(canvas.hwnd(), nullptr, 620, 0, 600, 360, SWP_NOZORDER | SWP_SHOWWINDOW);
        canvas.SetClipManager(&clip_);
        canvas.HandOver({300, 200, 500, 300}, clip_.ResultImage(), ClipShape::Rectangle);
        canvas.SaveZoomAnchor(false);
        canvas.RecenterOnClip();
        UpdateWindow(canvas.hwnd());
    };
    {
        CEditChildWnd closed;
        open(closed);
        for (int i = 0; i < 3; ++i) {
            SendMessageW(closed.hwnd(), WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
            SendMessageW(closed.hwnd(), WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
        }
        UpdateWindow(closed.hwnd());
        ASSERT_NE(closed.ScrollPosition().y, canvas_.ScrollPosition().y);
        closed.Destroy();
    }
    CEditChildWnd next;
    open(next);
    ASSERT_EQ(next.ScrollPosition().x, canvas_.ScrollPosition().x);
    ASSERT_EQ(next.ScrollPosition().y, canvas_.ScrollPosition().y);
    const screenpixels::Pixels fresh = screenpixels::CaptureClient(canvas_.hwnd());
    const screenpixels::Pixels kept = screenpixels::CaptureClient(next.hwnd());
    ASSERT_EQ(kept.width, fresh.width);
    ASSERT_EQ(kept.height, fresh.height);
    ASSERT_GT(fresh.width, 0);
    int differing = 0;
    for (size_t i = 0; i < fresh.data.size(); ++i)
        differing += fresh.data[i] != kept.data[i];
    EXPECT_EQ(differing, 0);
    next.Destroy();
}
