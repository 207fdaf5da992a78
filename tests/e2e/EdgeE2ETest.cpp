// The Edge clip as a person uses it: Edge chosen in the tool window, a lasso drawn around an
// object with the mouse, the cut refined with the add and remove brushes, undone, copied, saved
// and closed. The screen shows a known picture: a dark textured disk on a light textured
// background. The clip is read back from the clipboard ("PNG") and from the saved file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ScreenPixels.h"
#include "Desktop.h"
#include "PaintedPixels.h"
#include "TestImages.h"
#include "TestSupport.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "framework/WindowSearch.h"
#include "snipora/core/DebugLog.h"

using testsupport::Child;

namespace {

using e2e::CanvasOf;
using e2e::CentreOf;
using e2e::Click;
using e2e::ClipWindow;
using e2e::EditWindow;
using e2e::FindBoxWithButton;
using e2e::MoveTo;
using e2e::Pictures;
using e2e::Poll;
using e2e::Snipora;
using e2e::TypeIntoField;
using e2e::ToolWindow;
using e2e::Visible;
using e2e::Xdo;

constexpr int kEdgeButton = 1005;
constexpr int kSaveButton = 1009, kCopyButton = 1010, kRemoveButton = 1013, kUndoButton = 1014;
constexpr int kCx = 600, kCy = 380;   // the object's centre
constexpr int kObjectRadius = 70;
constexpr int kLassoRadius = 120;

// The picture: a dark blue disk with a fine texture on a light grey one.
uint32_t PictureAt(int x, int y) {
    const int dx = x - kCx, dy = y - kCy;
    // A texture without a period, so that the view's position is found in one place only.
    uint32_t hash = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    hash ^= hash >> 13;
    hash *= 0x5bd1e995u;
    hash ^= hash >> 15;
    const uint32_t noise = hash % 9;
    if (dx * dx + dy * dy <= kObjectRadius * kObjectRadius)
        return 0xFF000000u | (30 + noise) << 16 | 40u << 8 | (90 + noise);
    const uint32_t v = 215 + noise;
    return 0xFF000000u | v << 16 | v << 8 | v;
}

class PictureThread {
public:
    PictureThread() {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, ready] {
            threadId_ = GetCurrentThreadId();
            WNDCLASSW wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"SnipTestEdgePicture";
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            RegisterClassW(&wc);
            HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Edge picture", WS_POPUP, 0, 0,
                                        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                        wc.hInstance, nullptr);
            ShowWindow(hwnd, SW_SHOWNORMAL);
            UpdateWindow(hwnd);
            SetEvent(ready);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            DestroyWindow(hwnd);
        });
        WaitForSingleObject(ready, 20000);
        CloseHandle(ready);
        testsupport::Pause(300);
    }
    ~PictureThread() {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_ERASEBKGND)
            return 1;
        if (msg != WM_PAINT)
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        PaintPixels(hwnd, PictureAt);
        return 0;
    }
    std::thread thread_;
    DWORD threadId_ = 0;
};

// With SNIP_EDGE_SHOTS set to a Unix folder, the screen at the named moment is kept there as a
// PNG (the README's pictures come from these).
void Shot(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"SNIP_EDGE_SHOTS", folder, MAX_PATH))
        return;
    Sleep(300);
    testsupport::RunUnix(L"/usr/bin/import -window root " + std::wstring(folder) + L"/" + name + L".png");
}

// Presses at the first point, moves through the others, releases at the last.
void Path(const std::vector<POINT>& points, const wchar_t* shotBeforeRelease = nullptr) {
    MoveTo(points.front());
    Xdo(L"mousedown 1");
    Sleep(40);
    for (size_t i = 1; i < points.size(); ++i)
        MoveTo(points[i]);
    if (shotBeforeRelease)
        Shot(shotBeforeRelease);
    Xdo(L"mouseup 1");
}

std::vector<POINT> Line(POINT from, POINT to, int steps) {
    std::vector<POINT> points;
    for (int i = 0; i <= steps; ++i)
        points.push_back({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    return points;
}

using testimages::Image;

// Fully transparent pixels carry no colour: what the tests compare is what shows.
Image Shown(Image image) {
    for (uint32_t& p : image.px)
        if ((p >> 24) == 0)
            p = 0;
    return image;
}

Image LoadImageFile(const std::wstring& path) {
    return Shown(testimages::LoadImageFile(path));
}

// The "PNG" format of the clipboard, decoded (read while Snipora, its owner, lives).
Image ClipboardPng() {
    Image image;
    const UINT png = RegisterClipboardFormatW(L"PNG");
    if (!OpenClipboard(nullptr))
        return image;
    if (HANDLE data = GetClipboardData(png)) {
        if (const void* bytes = GlobalLock(data)) {
            image = Shown(testimages::DecodeImage(bytes, GlobalSize(data)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return image;
}

std::vector<POINT> LassoPath(int steps) {
    std::vector<POINT> points;
    for (int i = 0; i <= steps; ++i) {
        const double a = 2 * 3.14159265358979 * i / steps;
        points.push_back({kCx + static_cast<int>(std::lround(kLassoRadius * std::cos(a))),
                          kCy + static_cast<int>(std::lround(kLassoRadius * std::sin(a)))});
    }
    return points;
}

constexpr wchar_t kLogFolder[] = L"C:\\QSC LOG";

class EdgeE2E : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::FreshStart());
        CRegistryMgr registry;
        registry.CreateKey(regnames::kSetting);
        registry.SetDWORD(regnames::kSetting, regnames::kCopyWarnning, 1);  // no copy notice
        picture_ = std::make_unique<PictureThread>();
    }
    void TearDown() override {
        Xdo(L"mouseup 1");
        testsupport::RunAndWait(Snipora(), L"/HaltAll");
        resident_.Wait(10000);
        picture_.reset();
        if (!privateCopy_.empty()) {
            DeleteFileW(privateCopy_.c_str());
            RemoveDirectoryW(privateCopy_.substr(0, privateCopy_.find_last_of(L'\\')).c_str());
        }
    }

    // Runs Snipora from a folder of its own without Cutout.dll beside it. (The build's folder is
    // shared with test programs running at the same time: its library is never moved away.)
    void UseCopyWithoutLibrary() {
        const std::wstring folder =
            testsupport::TempFolder() + L"snip-edge-no-cutout-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), nullptr);
        privateCopy_ = folder + L"\\Snipora.exe";
        ASSERT_TRUE(CopyFileW(Snipora().c_str(), privateCopy_.c_str(), FALSE));
        ASSERT_FALSE(testsupport::FileExists(folder + L"\\Cutout.dll"));
        program_ = privateCopy_;
    }

    // Starts Snipora, chooses Edge in the tool window and draws the lasso around the object.
    void CutWithLasso() {
        ASSERT_TRUE(testsupport::Start(resident_, program_, L""));
        ASSERT_TRUE(Poll([] { return Visible(ClipWindow()) && Visible(ToolWindow()); }, 15000));
        Sleep(300);
        HWND edge = GetDlgItem(ToolWindow(), kEdgeButton);
        ASSERT_TRUE(edge);
        Click(CentreOf(edge));
        DWORD shape = 0;
        ASSERT_TRUE(Poll([&] {
            return CRegistryMgr().GetDWORD(regnames::kStartup, regnames::kClipShape, shape) && shape == 3;
        }, 10000));
        Path(LassoPath(48), L"edge-lasso");
        ASSERT_TRUE(Poll([] { return Visible(EditWindow()); }, 20000)) << "the lasso opens the editor";
        // The clip rectangle: the lasso's bounds widened by 50 (the first Edge clip of the process).
        clip_ = {kCx - kLassoRadius - 50, kCy - kLassoRadius - 50, kCx + kLassoRadius + 50, kCy + kLassoRadius + 50};
        Sleep(500);
    }

    Image Copy() {
        const DWORD before = GetClipboardSequenceNumber();
        Click(CentreOf(GetDlgItem(EditWindow(), kCopyButton)));
        EXPECT_TRUE(Poll([&] { return GetClipboardSequenceNumber() != before; }, 10000));
        Sleep(300);
        Image image;
        Poll([&] { return (image = ClipboardPng()).w > 0; }, 5000);
        return image;
    }

    // Where the clip's pixel (x, y) of the screen shows: the canvas at 100 %, found by the
    // object's opaque middle, which shows the picture's very pixels.
    bool FindView() {
        HWND canvas = CanvasOf(EditWindow());
        RECT area{};
        if (!canvas || !GetClientRect(canvas, &area))
            return false;
        MapWindowPoints(canvas, nullptr, reinterpret_cast<POINT*>(&area), 2);
        const screenpixels::Pixels shown = screenpixels::CaptureScreen(area);
        const uint32_t centre = PictureAt(kCx, kCy) & 0xFFFFFF;
        for (int sy = area.top; sy < area.bottom; ++sy)
            for (int sx = area.left; sx < area.right; ++sx) {
                if (shown.at(sx - area.left, sy - area.top) != centre)
                    continue;
                bool all = true;
                for (int dy = -40; dy <= 40 && all; dy += 5)
                    for (int dx = -40; dx <= 40 && all; dx += 7) {
                        const int px = sx + dx - area.left, py = sy + dy - area.top;
                        all = px >= 0 && py >= 0 && px < shown.width && py < shown.height &&
                              shown.at(px, py) == (PictureAt(kCx + dx, kCy + dy) & 0xFFFFFF);
                    }
                if (all) {
                    offset_ = {sx - kCx, sy - kCy};
                    return true;
                }
            }
        return false;
    }
    POINT OnScreen(int x, int y) const { return {x + offset_.x, y + offset_.y}; }
    std::vector<POINT> StrokeOnScreen(POINT from, POINT to, int steps) const {
        std::vector<POINT> points = Line(OnScreen(from.x, from.y), OnScreen(to.x, to.y), steps);
        return points;
    }
    // How many pixels differ between two copies further than `reach` from the stroke's segment.
    int ChangedFarFrom(const Image& a, const Image& b, POINT from, POINT to, int reach) const {
        int distant = 0;
        for (int y = 0; y < a.h && y < b.h; ++y)
            for (int x = 0; x < a.w && x < b.w; ++x) {
                if (a.at(x, y) == b.at(x, y))
                    continue;
                const double px = clip_.left + x, py = clip_.top + y;
                const double dx = to.x - from.x, dy = to.y - from.y;
                double t = ((px - from.x) * dx + (py - from.y) * dy) / (dx * dx + dy * dy);
                t = std::max(0.0, std::min(1.0, t));
                const double ex = px - (from.x + t * dx), ey = py - (from.y + t * dy);
                distant += ex * ex + ey * ey > reach * reach;
            }
        return distant;
    }
    screenpixels::Pixels ButtonLook(int id) { return screenpixels::CaptureClient(GetDlgItem(EditWindow(), id)); }

    std::unique_ptr<PictureThread> picture_;
    Child resident_;
    std::wstring program_ = Snipora();
    std::wstring privateCopy_;
    RECT clip_{};
    POINT offset_{};
};

bool SameLook(const screenpixels::Pixels& a, const screenpixels::Pixels& b) {
    return a.width == b.width && a.height == b.height && a.data == b.data;
}

TEST_F(EdgeE2E, LassoCutsTheObjectBrushesRefineItUndoRestoresAndTheClipIsCopiedSavedAndGuarded) {
    CreateDirectoryW(kLogFolder, nullptr);
    ASSERT_NO_FATAL_FAILURE(CutWithLasso());
    const Image first = Copy();
    ASSERT_EQ(first.w, clip_.right - clip_.left);
    ASSERT_EQ(first.h, clip_.bottom - clip_.top);

    // The cut: nothing outside the lasso, the whole object, most of the background inside the
    // lasso gone, a soft border.
    int objectOpaque = 0, objectPixels = 0, backgroundClear = 0, backgroundPixels = 0, soft = 0, outsideShown = 0;
    for (int y = 0; y < first.h; ++y)
        for (int x = 0; x < first.w; ++x) {
            const int dx = clip_.left + x - kCx, dy = clip_.top + y - kCy;
            const int d2 = dx * dx + dy * dy;
            const uint32_t a = first.alpha(x, y);
            if (d2 > (kLassoRadius + 3) * (kLassoRadius + 3))
                outsideShown += a != 0;
            if (d2 < (kObjectRadius - 6) * (kObjectRadius - 6)) {
                ++objectPixels;
                objectOpaque += first.at(x, y) == PictureAt(clip_.left + x, clip_.top + y);
            } else if (d2 > (kObjectRadius + 10) * (kObjectRadius + 10) && d2 < (kLassoRadius - 10) * (kLassoRadius - 10)) {
                ++backgroundPixels;
                backgroundClear += a == 0;
            }
            soft += a > 0 && a < 255;
        }
    EXPECT_EQ(outsideShown, 0);
    EXPECT_EQ(objectOpaque, objectPixels);
    EXPECT_GT(backgroundClear, backgroundPixels * 9 / 10) << backgroundClear << " of " << backgroundPixels;
    EXPECT_GT(soft, 40);

    Shot(L"edge-cut");
    // Add area is selected and Undo looks disabled.
    const screenpixels::Pixels undoDisabled = ButtonLook(kUndoButton);
    ASSERT_TRUE(FindView()) << "the canvas shows the clip at 100 %";

    // An add stroke through the background right of the object, inside the lasso.
    Path(StrokeOnScreen({kCx + 95, kCy - 25}, {kCx + 95, kCy + 25}, 20));
    const Image added = Copy();
    ASSERT_EQ(added.w, first.w);
    // Under the stroke the clear background became visible (the one-pixel brush line keeps a
    // soft alpha from the border matting); nothing changed beyond the part the library may
    // recompute (update radius, alpha border and margin around the stroke).
    for (int y = kCy - 20; y <= kCy + 20; y += 5) {
        EXPECT_EQ(first.alpha(kCx + 95 - clip_.left, y - clip_.top), 0u);
        EXPECT_GT(added.alpha(kCx + 95 - clip_.left, y - clip_.top), 0u) << "added at y " << y;
    }
    EXPECT_EQ(ChangedFarFrom(first, added, {kCx + 95, kCy - 25}, {kCx + 95, kCy + 25}, 100), 0);
    EXPECT_FALSE(added == first);
    EXPECT_FALSE(SameLook(ButtonLook(kUndoButton), undoDisabled)) << "Undo is available";

    // The remove brush, then a stroke across the object.
    Click(CentreOf(GetDlgItem(EditWindow(), kRemoveButton)));
    Sleep(200);
    Path(StrokeOnScreen({kCx - 40, kCy}, {kCx + 40, kCy}, 24));
    const Image removed = Copy();
    Shot(L"edge-stroke");
    for (int x = kCx - 35; x <= kCx + 35; x += 5)
        EXPECT_LT(removed.alpha(x - clip_.left, kCy - clip_.top), 128u) << "removed at x " << x;
    EXPECT_EQ(ChangedFarFrom(added, removed, {kCx - 40, kCy}, {kCx + 40, kCy}, 100), 0);

    // Undo twice gives the earlier cuts back exactly; the button looks disabled again.
    Click(CentreOf(GetDlgItem(EditWindow(), kUndoButton)));
    EXPECT_TRUE(Copy() == added) << "first undo";
    Click(CentreOf(GetDlgItem(EditWindow(), kUndoButton)));
    EXPECT_TRUE(Copy() == first) << "second undo";
    Sleep(300);
    EXPECT_TRUE(SameLook(ButtonLook(kUndoButton), undoDisabled)) << "Undo looks disabled";

    // Save writes a PNG with that alpha.
    const std::wstring path = Pictures() + L"\\e2e-edge.PNG";
    DeleteFileW(path.c_str());
    Click(CentreOf(GetDlgItem(EditWindow(), kSaveButton)));
    HWND dialog = nullptr;
    ASSERT_TRUE(Poll([&] { return (dialog = FindWindowW(L"#32770", L"Save")) && IsWindowVisible(dialog); }, 10000));
    Sleep(500);
    ASSERT_TRUE(TypeIntoField(GetDlgItem(dialog, 1152), L"e2e-edge.PNG"));
    Xdo(L"key Return");
    ASSERT_TRUE(Poll([&] { return !IsWindow(dialog) && testsupport::FileExists(path); }, 10000));
    Sleep(300);
    EXPECT_TRUE(LoadImageFile(path) == first) << "the saved PNG is the clip";

    // Two processes, two trace files: Snipora's and this one's.
    DebugLog(L"edge e2e %d", 1);
    const std::wstring own = std::wstring(kLogFolder) + L"\\edge_e2e_tests.exe_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    const std::wstring snipora = std::wstring(kLogFolder) + L"\\Snipora.exe_" + std::to_wstring(resident_.pi.dwProcessId) + L".txt";
    EXPECT_NE(testsupport::ReadFileBytes(own).find("edge e2e 1\r\n\r\n"), std::string::npos);
    const std::string trace = testsupport::ReadFileBytes(snipora);
    EXPECT_NE(trace.find("CEdgeAutoClip::EditClipPictureByEdge MOUSE_MOVE DoCutout() begin"), std::string::npos);
    EXPECT_NE(trace.find("CEdgeAutoClip::EditClipPictureByEdge MOUSE_UP UpdateBitmap() end"), std::string::npos);

    // A stroke after the save: closing asks; No closes the editor.
    Path(StrokeOnScreen({kCx - 40, kCy + 20}, {kCx + 40, kCy + 20}, 10));
    Sleep(300);
    Xdo(L"key Escape");
    HWND prompt = nullptr;
    ASSERT_TRUE(Poll([&] { return (prompt = FindBoxWithButton(IDNO)) != nullptr; }, 10000)) << "closing asks";
    Sleep(300);
    PostMessageW(prompt, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(prompt, IDNO)));
    EXPECT_TRUE(Poll([] { return !EditWindow(); }, 10000));

    DeleteFileW(own.c_str());
    DeleteFileW(snipora.c_str());
    RemoveDirectoryW(kLogFolder);
}

TEST_F(EdgeE2E, WithoutCutoutDllTheClipIsTheLassoShape) {
    ASSERT_NO_FATAL_FAILURE(UseCopyWithoutLibrary());
    ASSERT_NO_FATAL_FAILURE(CutWithLasso());
    const Image image = Copy();
    ASSERT_EQ(image.w, clip_.right - clip_.left);
    int insideWrong = 0, outsideShown = 0, lineClear = 0;
    for (int y = 0; y < image.h; ++y)
        for (int x = 0; x < image.w; ++x) {
            const int dx = clip_.left + x - kCx, dy = clip_.top + y - kCy;
            const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            if (d < kLassoRadius - 4)
                insideWrong += image.at(x, y) != PictureAt(clip_.left + x, clip_.top + y);
            else if (d > kLassoRadius + 4)
                outsideShown += image.alpha(x, y) != 0;
        }
    for (POINT p : LassoPath(48))
        lineClear += image.alpha(p.x - clip_.left, p.y - clip_.top) == 0;
    EXPECT_EQ(insideWrong, 0) << "inside the lasso the screen itself, background included";
    EXPECT_EQ(outsideShown, 0);
    EXPECT_EQ(lineClear, 49) << "the lasso line is transparent";
}

}  // namespace
