// The road of one clip after the drag, as a person takes it: the editor opens, the user saves
// through the file dialog, copies, drags a handle, goes back or closes. Snipora runs resident
// over a known picture; input comes from xdotool; files, clipboard and screen are read back.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Desktop.h"
#include "KnownScreen.h"
#include "ScreenPixels.h"
#include "TestImages.h"
#include "TestSupport.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "framework/WindowSearch.h"

using testsupport::Child;

namespace {

using e2e::CanvasOf;
using e2e::CentreOf;
using e2e::Click;
using e2e::ClipWindow;
using e2e::Drag;
using e2e::EditWindow;
using e2e::FindBoxWithButton;
using e2e::MoveTo;
using e2e::Pictures;
using e2e::Poll;
using e2e::Snipora;
using e2e::ToolWindow;
using e2e::TypeIntoField;
using e2e::Visible;
using e2e::Xdo;
using testimages::Image;
using testimages::LoadImageFile;

constexpr int kSaveButton = 1009, kCopyButton = 1010, kSendButton = 1011, kBackButton = 1018, kStatusLine = 1036;
const std::wstring kCopiedText = L"The clip has been copied to the clipboard.";
const std::wstring kCopyFailedText = L"The clip could not be copied to the clipboard.";
constexpr uint32_t kViewBackground = 0xFCFCFC;

void Pause(DWORD ms) {
    Sleep(ms);
}

// A top-level dialog of Snipora's other than the editor (file dialog, message box).
HWND FindDialog(const wchar_t* title) {
    return FindWindowW(L"#32770", title);
}

// The file dialog of Save ("Save" under Wine, "Save As" on Windows).
HWND SaveDialog() {
    HWND dialog = FindDialog(L"Save");
    return dialog ? dialog : FindDialog(L"Save As");
}

// The temporary clip files live in "Temp" below the local application-data folder.
std::wstring TempPath(const wchar_t* name) {
    return testsupport::KnownFolder(FOLDERID_LocalAppData) + L"\\Temp\\" + name;
}

std::wstring StatusText() {
    wchar_t text[256] = {};
    GetDlgItemTextW(EditWindow(), kStatusLine, text, 256);
    return text;
}

void PrintVisibleWindows() {
    EnumWindows(
        [](HWND hwnd, LPARAM) -> BOOL {
            wchar_t cls[64] = {}, title[64] = {};
            GetClassNameW(hwnd, cls, 64);
            GetWindowTextW(hwnd, title, 64);
            if (IsWindowVisible(hwnd))
                printf("window %ls \"%ls\"\n", cls, title);
            return TRUE;
        },
        0);
}

// Where the known picture's pixel (x, y) shows inside the editor's canvas: the offset that
// puts the clip's centre pixel right and then every pixel of a grid of the clip.
bool FindShownOffset(HWND canvas, const RECT& clip, POINT* offset) {
    RECT area{};
    if (!canvas || !GetClientRect(canvas, &area))
        return false;
    MapWindowPoints(canvas, nullptr, reinterpret_cast<POINT*>(&area), 2);
    const screenpixels::Pixels shown = screenpixels::CaptureScreen(area);
    auto shownAt = [&](int sx, int sy, uint32_t* value) {
        if (sx < area.left || sy < area.top || sx >= area.right || sy >= area.bottom)
            return false;
        *value = shown.at(sx - area.left, sy - area.top);
        return true;
    };
    auto matches = [&](int dx, int dy) {
        for (int y = clip.top; y < clip.bottom; y += 7)
            for (int x = clip.left; x < clip.right; x += 11) {
                uint32_t value = 0;
                if (!shownAt(x + dx, y + dy, &value) || value != (KnownScreen::Expected(x, y) & 0xFFFFFF))
                    return false;
            }
        return true;
    };
    const int cx = (clip.left + clip.right) / 2, cy = (clip.top + clip.bottom) / 2;
    const uint32_t centre = KnownScreen::Expected(cx, cy) & 0xFFFFFF;
    for (int sy = area.top; sy < area.bottom; ++sy)
        for (int sx = area.left; sx < area.right; ++sx) {
            if (shown.at(sx - area.left, sy - area.top) != centre || !matches(sx - cx, sy - cy))
                continue;
            *offset = {sx - cx, sy - cy};
            return true;
        }
    return false;
}

class EditorE2E : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::FreshStart());
        // The copy notice is switched off, as after its first OK with the box ticked: these cases
        // are about the copy itself (the notice has its own, in DialogsE2ETest).
        CRegistryMgr registry;
        registry.CreateKey(regnames::kSetting);
        registry.SetDWORD(regnames::kSetting, regnames::kCopyWarnning, 1);
        screen_ = std::make_unique<KnownScreenThread>();
    }
    void TearDown() override {
        Xdo(L"mouseup 1");
        testsupport::RunAndWait(Snipora(), L"/HaltAll");
        resident_.Wait(10000);
        screen_.reset();
    }

    // Starts Snipora with the shape and cuts `clip` out of the known picture; returns the
    // milliseconds from the release to the editor showing the clip.
    double OpenEditor(int shape, const RECT& clip) {
        shape_ = shape;
        CRegistryMgr registry;
        registry.CreateKey(regnames::kStartup);
        registry.SetDWORD(regnames::kStartup, regnames::kClipShape, static_cast<DWORD>(shape));
        EXPECT_TRUE(testsupport::Start(resident_, Snipora(), L""));
        EXPECT_TRUE(Poll([] { return Visible(ClipWindow()) && Visible(ToolWindow()); }, 15000));
        Pause(300);
        Drag({clip.left, clip.top}, {clip.right, clip.bottom}, false);
        const auto released = std::chrono::steady_clock::now();
        Xdo(L"mouseup 1");
        POINT offset{};
        const bool shown = Poll(
            [&] { return Visible(EditWindow()) && FindShownOffset(CanvasOf(EditWindow()), Inner(clip), &offset); },
            20000);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - released).count();
        EXPECT_TRUE(shown) << "the editor shows the clip";
        // Wine may give the window its frame a moment later, which resizes and re-centres the
        // view: wait until the clip stays where it is.
        for (int i = 0; i < 20; ++i) {
            Pause(250);
            POINT again{};
            if (FindShownOffset(CanvasOf(EditWindow()), Inner(clip), &again) && again.x == offset.x &&
                again.y == offset.y)
                break;
            offset = again;
        }
        offset_ = offset;
        return ms;
    }
    // A part of the clip that shows the screen itself: inside the frame and handles, and for
    // the ellipse inside the ellipse.
    RECT Inner(const RECT& r) const {
        if (shape_ == 1) {
            const int w = (r.right - r.left) / 4, h = (r.bottom - r.top) / 4;
            return {r.left + w, r.top + h, r.right - w, r.bottom - h};
        }
        return {r.left + 10, r.top + 10, r.right - 10, r.bottom - 10};
    }
    POINT OnScreen(int x, int y) const { return {x + offset_.x, y + offset_.y}; }
    POINT Button(int id) const { return CentreOf(GetDlgItem(EditWindow(), id)); }

    // Save through the file dialog, typing `name` into it; true when the dialog came and went.
    bool SaveAs(const std::wstring& name, bool jpegFilter = false) {
        Click(Button(kSaveButton));
        HWND dialog = nullptr;
        if (!Poll([&] { return (dialog = SaveDialog()) && IsWindowVisible(dialog); },
                                  10000)) {
            PrintVisibleWindows();
            return false;
        }
        Pause(500);
        HWND nameField = GetDlgItem(dialog, 1152);
        if (!nameField)
            return false;
        if (jpegFilter) {
            // The file type list: open it and take the second entry.
            HWND types = FindWindowExW(dialog, nullptr, L"ComboBox", nullptr);
            if (!types)
                return false;
            // Each step waits for what it needs: on a busy machine the list opens late, and keys
            // sent before that would go to the dialog and press its default button.
            Click(CentreOf(types));
            if (!Poll([] {
                    HWND list = FindWindowW(L"ComboLBox", nullptr);
                    return list && IsWindowVisible(list);
                }, 10000))
                return false;
            Xdo(L"key Down Return");
            if (!Poll([&] { return SendMessageW(types, CB_GETCURSEL, 0, 0) == 1; }, 10000))
                return false;
        }
        if (!TypeIntoField(nameField, name))
            return false;
        Xdo(L"key Return");
        const bool closed = Poll([&] { return !IsWindow(dialog); }, 10000);
        return closed;
    }

    // Save under the name of an existing file: the file dialog asks whether to replace it,
    // and the answer is yes.
    bool SaveAsReplacing(const std::wstring& name) {
        Click(Button(kSaveButton));
        HWND dialog = nullptr;
        if (!Poll([&] { return (dialog = SaveDialog()) && IsWindowVisible(dialog); }, 10000))
            return false;
        Pause(500);
        if (!TypeIntoField(GetDlgItem(dialog, 1152), name))
            return false;
        Xdo(L"key Return");
        HWND prompt = nullptr;
        if (!Poll([&] { return (prompt = FindBoxWithButton(IDYES)) != nullptr; }, 10000)) {
            PrintVisibleWindows();
            return false;
        }
        Pause(300);
        PostMessageW(prompt, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(prompt, IDYES)));
        return Poll([&] { return !IsWindow(dialog); }, 10000);
    }

    std::unique_ptr<KnownScreenThread> screen_;
    Child resident_;
    POINT offset_{};
    int shape_ = 0;
};

TEST_F(EditorE2E, DragOpensTheEditorCentredWithTheClipFramedByEightHandles) {
    const RECT clip{200, 150, 500, 400};
    const double ms = OpenEditor(0, clip);
    printf("[ timing ] drag release to editor showing the clip (%dx%d): %.0f ms\n", GetSystemMetrics(SM_CXSCREEN),
           GetSystemMetrics(SM_CYSCREEN), ms);

    RECT window{}, work{};
    GetWindowRect(EditWindow(), &window);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR((window.left + window.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((window.top + window.bottom) / 2, (work.top + work.bottom) / 2, 1);
    EXPECT_FALSE(Visible(ClipWindow()));
    // The note app is not installed here: its button stays hidden, and the toolbar says so.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(EditWindow(), kSendButton)));
    EXPECT_EQ(CRegistryMgr().GetString(regnames::kStartup, regnames::kIsNoteAnytimeExist), L"N");

    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const screenpixels::Pixels shown = screenpixels::CaptureScreen(screen);
    const int mx = (clip.left + clip.right) / 2, my = (clip.top + clip.bottom) / 2;
    const POINT handles[] = {{clip.left, clip.top}, {mx, clip.top},    {clip.right, clip.top}, {clip.left, my},
                             {clip.right, my},      {clip.left, clip.bottom}, {mx, clip.bottom}, {clip.right, clip.bottom}};
    for (POINT h : handles) {
        const POINT s = OnScreen(h.x, h.y);
        EXPECT_EQ(shown.at(s.x, s.y), 0xFFFFFFu) << "handle at " << h.x << "," << h.y;
        EXPECT_EQ(shown.at(s.x + 8, s.y + 8) == 0xFFFFFFu && shown.at(s.x - 8, s.y - 8) == 0xFFFFFFu, false)
            << "handles are small circles";
    }
    // The frame in the pen's red between the handles; nothing of the screen outside the clip.
    const POINT frame = OnScreen(clip.left + 40, clip.top);
    EXPECT_GE(shown.at(frame.x, frame.y) >> 16 & 0xFF, 0xC0u);
    EXPECT_LE(shown.at(frame.x, frame.y) >> 8 & 0xFF, 0x40u);
    const POINT outside = OnScreen(clip.left - 30, my);
    EXPECT_EQ(shown.at(outside.x, outside.y), kViewBackground);
}

TEST_F(EditorE2E, SaveWritesThePngTheUserNamesEqualToTheScreen) {
    const RECT clip{180, 120, 460, 330};
    OpenEditor(0, clip);
    const std::wstring path = Pictures() + L"\\e2e-rect.PNG";
    DeleteFileW(path.c_str());
    ASSERT_TRUE(SaveAs(L"e2e-rect.PNG"));
    ASSERT_TRUE(Poll([&] { return testsupport::FileExists(path); }, 10000));
    Pause(300);
    const Image image = LoadImageFile(path);
    ASSERT_EQ(image.w, clip.right - clip.left);
    ASSERT_EQ(image.h, clip.bottom - clip.top);
    int mismatches = 0;
    for (int y = 0; y < image.h; ++y)
        for (int x = 0; x < image.w; ++x)
            mismatches += image.at(x, y) != KnownScreen::Expected(clip.left + x, clip.top + y);
    EXPECT_EQ(mismatches, 0);

    // Saved and unchanged: Esc closes at once, and Snipora waits hidden.
    Xdo(L"key Escape");
    EXPECT_TRUE(Poll([] { return !EditWindow(); }, 5000));
    EXPECT_FALSE(Visible(ClipWindow()));
    EXPECT_EQ(resident_.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
}

TEST_F(EditorE2E, EllipseIsTransparentOutsideAsPngAndWhiteAsJpeg) {
    const RECT clip{300, 200, 560, 380};
    OpenEditor(1, clip);
    const std::wstring png = Pictures() + L"\\e2e-ellipse.PNG";
    DeleteFileW(png.c_str());
    ASSERT_TRUE(SaveAs(L"e2e-ellipse.PNG"));
    ASSERT_TRUE(Poll([&] { return testsupport::FileExists(png); }, 10000));
    Pause(300);
    Image image = LoadImageFile(png);
    ASSERT_EQ(image.w, 260);
    EXPECT_EQ(image.at(2, 2) >> 24, 0u) << "corner transparent";
    EXPECT_EQ(image.at(130, 90), KnownScreen::Expected(430, 290)) << "centre is the screen";

    // A name without PNG or JPG gets the selected filter's extension: the file is a PNG.
    const std::wstring other = Pictures() + L"\\e2e-ellipse.bmp.PNG";
    DeleteFileW(other.c_str());
    ASSERT_TRUE(SaveAs(L"e2e-ellipse.bmp"));
    EXPECT_TRUE(Poll([&] { return testsupport::FileExists(other); }, 10000));

    // JPEG: the user picks the JPEG filter and types a bare name.
    const std::wstring jpg = Pictures() + L"\\e2e-ellipse.JPG";
    DeleteFileW(jpg.c_str());
    ASSERT_TRUE(SaveAs(L"e2e-ellipse", /*jpegFilter=*/true));
    ASSERT_TRUE(Poll([&] { return testsupport::FileExists(jpg); }, 10000));
    Pause(300);
    image = LoadImageFile(jpg);
    ASSERT_EQ(image.w, 260);
    const uint32_t corner = image.at(2, 2);
    EXPECT_GE(corner >> 16 & 0xFF, 245u);
    EXPECT_GE(corner >> 8 & 0xFF, 245u);
    EXPECT_GE(corner & 0xFF, 245u);
    EXPECT_EQ(corner >> 24, 0xFFu);
}

TEST_F(EditorE2E, CopyPutsFourFormatsThatAnotherProgramReadsWhileSniporaLives) {
    const RECT clip{100, 100, 400, 300};
    OpenEditor(1, clip);
    const std::wstring cutPng = TempPath(L"Cut.png");
    DeleteFileW(cutPng.c_str());
    Click(Button(kCopyButton));
    ASSERT_TRUE(Poll([&] { return testsupport::FileExists(cutPng); }, 10000));
    EXPECT_TRUE(Poll([] { return StatusText() == kCopiedText; }, 5000)) << "status line after Copy";
    Pause(500);

    const std::wstring temp = testsupport::TempFolder();
    const std::wstring folder = temp + L"snip_e2e_clipboard";
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const wchar_t* f : {L"\\formats.txt", L"\\png.bin", L"\\dibv5.bin", L"\\gif.bin", L"\\bitmap.bin"})
        DeleteFileW((folder + f).c_str());
    ASSERT_EQ(testsupport::RunAndWait(testsupport::TestFolder() + L"clipboard_reader.exe", L"\"" + folder + L"\""), 0u);

    std::istringstream formats(testsupport::ReadFileBytes(folder + L"\\formats.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(formats, line);)
        lines.push_back(line.substr(line.find(' ') + 1).empty() ? line.substr(0, line.find(' ')) : line.substr(line.find(' ') + 1));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "PNG");
    EXPECT_EQ(lines[1], std::to_string(CF_BITMAP));
    EXPECT_EQ(lines[2], std::to_string(CF_DIBV5));
    EXPECT_EQ(lines[3], "GIF");

    const std::string pngFile = testsupport::ReadFileBytes(cutPng);
    ASSERT_FALSE(pngFile.empty());
    EXPECT_EQ(testsupport::ReadFileBytes(folder + L"\\png.bin").substr(0, pngFile.size()), pngFile);
    const std::string dib = testsupport::ReadFileBytes(folder + L"\\dibv5.bin");
    ASSERT_GE(dib.size(), 124u + 300u * 200u * 4u);
    auto u32 = [&](size_t offset) { return *reinterpret_cast<const uint32_t*>(dib.data() + offset); };
    EXPECT_EQ(u32(52), 0xFF000000u) << "alpha mask";
    // Bottom-up rows: the clip's top-left corner (outside the ellipse) is the last row's first.
    EXPECT_EQ(u32(124 + (199 * 300) * 4) >> 24, 0u) << "transparent corner";
    EXPECT_EQ(u32(124 + (100 * 300 + 150) * 4), KnownScreen::Expected(250, 199));
    EXPECT_FALSE(testsupport::ReadFileBytes(folder + L"\\gif.bin").empty());
}

TEST_F(EditorE2E, CopyWhileAnotherProgramHoldsTheClipboardSaysItFailed) {
    const RECT clip{100, 100, 400, 300};
    OpenEditor(0, clip);
    const std::wstring temp = testsupport::TempFolder();
    const std::wstring folder = temp + L"snip_e2e_clipboard";
    CreateDirectoryW(folder.c_str(), nullptr);
    DeleteFileW((folder + L"\\held.txt").c_str());
    // The other program holds the clipboard for longer than Copy waits for it.
    Child holder;
    ASSERT_TRUE(testsupport::Start(holder, testsupport::TestFolder() + L"clipboard_reader.exe",
                                   L"--hold 6000 \"" + folder + L"\""));
    ASSERT_TRUE(Poll([&] { return testsupport::FileExists(folder + L"\\held.txt"); }, 10000));
    Click(Button(kCopyButton));
    EXPECT_TRUE(Poll([] { return StatusText() == kCopyFailedText; }, 5000))
        << "status line: " << std::string(StatusText().begin(), StatusText().end());
    EXPECT_NE(StatusText(), kCopiedText);
    EXPECT_EQ(holder.Wait(15000), 0u);

    // Once the clipboard is free, Copy works and says so.
    Click(Button(kCopyButton));
    EXPECT_TRUE(Poll([] { return StatusText() == kCopiedText; }, 5000))
        << "status line: " << std::string(StatusText().begin(), StatusText().end());
}

TEST_F(EditorE2E, StartRequestWhileASaveFailureIsShownKeepsTheClip) {
    const RECT clip{200, 150, 400, 300};
    OpenEditor(0, clip);
    // The file the user names is held open by another program: the save fails.
    const std::wstring path = Pictures() + L"\\e2e-held.PNG";
    HANDLE held = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SaveAsReplacing(L"e2e-held.PNG"));
    HWND failure = nullptr;
    ASSERT_TRUE(Poll([&] { return (failure = FindBoxWithButton(IDOK)) != nullptr; }, 10000)) << "the failure is shown";
    Pause(300);

    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    Pause(1000);
    EXPECT_TRUE(Visible(EditWindow())) << "the editor stays";
    EXPECT_FALSE(Visible(ClipWindow())) << "no new clip while the failure is shown";

    PostMessageW(failure, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(failure, IDOK)));
    ASSERT_TRUE(Poll([&] { return !IsWindow(failure); }, 5000));
    Pause(500);
    EXPECT_TRUE(Visible(EditWindow())) << "the editor keeps its clip after the failure is closed";
    EXPECT_FALSE(Visible(ClipWindow()));
    CloseHandle(held);
    DeleteFileW(path.c_str());

    // The clip is still there: saving it again works.
    const std::wstring again = Pictures() + L"\\e2e-after-failure.PNG";
    DeleteFileW(again.c_str());
    ASSERT_TRUE(SaveAs(L"e2e-after-failure.PNG"));
    EXPECT_TRUE(Poll([&] { return testsupport::FileExists(again); }, 10000));
}

TEST_F(EditorE2E, DraggingAHandleThenSavingSavesTheNewRectangle) {
    const RECT clip{200, 150, 400, 300};
    OpenEditor(0, clip);
    // The right handle 100 pixels further right, the bottom one 50 lower.
    Drag(OnScreen(400, 225), OnScreen(500, 225));
    Pause(300);
    Drag(OnScreen(350, 300), OnScreen(350, 350));  // the new bottom midpoint
    Pause(300);
    const std::wstring path = Pictures() + L"\\e2e-moved.PNG";
    DeleteFileW(path.c_str());
    ASSERT_TRUE(SaveAs(L"e2e-moved.PNG"));
    ASSERT_TRUE(Poll([&] { return testsupport::FileExists(path); }, 10000));
    Pause(300);
    const Image image = LoadImageFile(path);
    ASSERT_EQ(image.w, 300);
    ASSERT_EQ(image.h, 200);
    EXPECT_EQ(image.at(299, 199), KnownScreen::Expected(499, 349));
    EXPECT_EQ(image.at(0, 0), KnownScreen::Expected(200, 150));
}

TEST_F(EditorE2E, BackReturnsToTheSameFrozenScreen) {
    const RECT clip{200, 150, 400, 300};
    OpenEditor(0, clip);
    // The real screen changes; the frozen one must not.
    screen_->Hide();
    Pause(300);
    Click(Button(kBackButton));
    ASSERT_TRUE(Poll([] { return !EditWindow() && Visible(ClipWindow()); }, 10000));
    Pause(500);
    const screenpixels::Pixels shown = screenpixels::CaptureScreen({0, 0, 300, 300});
    const uint32_t original = KnownScreen::Expected(100, 100);
    // Masked white at alpha 160 over the known picture, which the real screen no longer shows.
    for (int shift : {0, 8, 16}) {
        const double expected = ((original >> shift) & 0xFF) * (95.0 / 255.0) + 160.0;
        EXPECT_NEAR(static_cast<double>(shown.at(100, 100) >> shift & 0xFF), expected, 1.5);
    }
}

TEST_F(EditorE2E, ClosingAfterAChangeAsksAndCancelKeepsTheEditor) {
    const RECT clip{200, 150, 400, 300};
    OpenEditor(0, clip);
    Xdo(L"key Escape");
    HWND prompt = nullptr;
    ASSERT_TRUE(Poll([&] { return (prompt = FindDialog(L"Snipora")) && prompt != EditWindow(); },
                                     5000));
    Pause(300);
    Xdo(L"key Escape");  // Cancel
    ASSERT_TRUE(Poll([] {
        HWND p = FindDialog(L"Snipora");
        return !p || p == EditWindow();
    }, 5000));
    Pause(300);
    EXPECT_TRUE(Visible(EditWindow())) << "Cancel keeps the editor";

    Xdo(L"key Escape");
    ASSERT_TRUE(Poll([&] {
        HWND p = FindDialog(L"Snipora");
        return p && p != EditWindow() && IsWindowVisible(p);
    }, 5000));
    Pause(300);
    Xdo(L"key n");  // No
    EXPECT_TRUE(Poll([] { return !EditWindow(); }, 5000)) << "No closes";
    EXPECT_FALSE(Visible(ClipWindow()));
}

TEST_F(EditorE2E, StartRequestDuringTheSaveDialogOnlyBringsTheEditorForward) {
    const RECT clip{200, 150, 400, 300};
    OpenEditor(0, clip);
    Click(Button(kSaveButton));
    ASSERT_TRUE(Poll([] { return SaveDialog() != nullptr; }, 10000));
    Pause(300);
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    Pause(1000);
    EXPECT_TRUE(Visible(EditWindow()));
    EXPECT_TRUE(SaveDialog() != nullptr) << "the file dialog stays";
    EXPECT_FALSE(Visible(ClipWindow())) << "no new clip";
    // Cancelling the file dialog leaves the editor as it was. (Its Cancel button is pressed
    // through the dialog: under Wine's virtual desktop the raised editor can end up above it.)
    PostMessageW(SaveDialog(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(Poll([] { return !SaveDialog(); }, 5000));
    Pause(300);
    EXPECT_TRUE(Visible(EditWindow()));

    // Without a dialog open, a start request ends the editor and starts a new clip.
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    EXPECT_TRUE(Poll([] { return !EditWindow() && Visible(ClipWindow()); }, 10000));
}

// The close prompt (a message box of Snipora's other than the editor, which bears the same title).
HWND ClosePrompt() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND hwnd, LPARAM out) -> BOOL {
            wchar_t cls[16] = {}, title[16] = {};
            GetClassNameW(hwnd, cls, 16);
            GetWindowTextW(hwnd, title, 16);
            if (wcscmp(cls, L"#32770") == 0 && wcscmp(title, L"Snipora") == 0 && hwnd != EditWindow() &&
                IsWindowVisible(hwnd)) {
                *reinterpret_cast<HWND*>(out) = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST_F(EditorE2E, EscapeInTheCanvasAsksAndYesSavesWithoutClosing) {
    const RECT clip{200, 150, 400, 300};
    OpenEditor(0, clip);
    Click(OnScreen(clip.left - 40, (clip.top + clip.bottom) / 2));  // the view's background: focus, no drag
    const std::wstring path = Pictures() + L"\\e2e-escape.PNG";
    DeleteFileW(path.c_str());
    Xdo(L"key Escape");
    ASSERT_TRUE(Poll([] { return ClosePrompt() != nullptr; }, 5000)) << "Esc in the canvas asks first";
    Pause(300);
    Xdo(L"key y");  // Yes: save
    HWND dialog = nullptr;
    ASSERT_TRUE(Poll([&] { return (dialog = SaveDialog()) && IsWindowVisible(dialog); }, 10000));
    Pause(500);
    ASSERT_TRUE(TypeIntoField(GetDlgItem(dialog, 1152), L"e2e-escape.PNG"));
    Xdo(L"key Return");
    ASSERT_TRUE(Poll([&] { return !IsWindow(dialog); }, 10000));
    EXPECT_TRUE(Poll([&] { return testsupport::FileExists(path); }, 10000));
    // The canvas turned Esc into the dialog's close request alone, as the title bar's close
    // button does: after Yes and a save the editor stays open.
    Pause(1500);
    EXPECT_TRUE(Visible(EditWindow())) << "the editor stays after saving from the prompt";
    EXPECT_FALSE(Visible(ClipWindow()));
    // Saved and unchanged now: Esc closes without asking.
    Xdo(L"key Escape");
    EXPECT_TRUE(Poll([] { return !EditWindow(); }, 5000));
    EXPECT_EQ(ClosePrompt(), nullptr);
}

TEST_F(EditorE2E, MovedEditorIsRestoredWhereItWasMoved) {
    const RECT clip{200, 150, 400, 300};
    OpenEditor(0, clip);
    HWND edit = EditWindow();
    RECT before{}, client{};
    GetWindowRect(edit, &before);
    GetClientRect(edit, &client);
    POINT clientOrigin{0, 0};
    ClientToScreen(edit, &clientOrigin);
    // Drag the title bar (between the frame's top and the client area) by hand, in steps,
    // sideways: the editor fills nearly the whole height of the test screen.
    const POINT grip{before.left + 300, (before.top + clientOrigin.y) / 2};
    Drag(grip, {grip.x - 120, grip.y});
    Pause(500);
    RECT moved{};
    GetWindowRect(edit, &moved);
    ASSERT_EQ(moved.left - before.left, -120) << "the title bar drag moves the editor";
    ASSERT_EQ(moved.top, before.top);
    // Maximised and restored, it comes back to the rectangle it was moved to, not to a
    // rectangle of the move's earlier steps.
    PostMessageW(edit, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ASSERT_TRUE(Poll([&] { return IsZoomed(edit) != FALSE; }, 5000));
    Pause(500);
    PostMessageW(edit, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(Poll([&] { return !IsZoomed(edit); }, 5000));
    Pause(500);
    RECT restored{};
    GetWindowRect(edit, &restored);
    EXPECT_EQ(restored.left, moved.left);
    EXPECT_EQ(restored.top, moved.top);
    EXPECT_EQ(restored.right, moved.right);
    EXPECT_EQ(restored.bottom, moved.bottom);
}

}  // namespace
