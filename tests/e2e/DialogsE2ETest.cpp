// The settings dialog, its colour buttons and the About dialog, opened the ways Snipora opens
// them and driven with real mouse input; the registry and the windows are read back.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CaseNames.h"
#include "Desktop.h"
#include "KnownScreen.h"
#include "ScreenPixels.h"
#include "TestSupport.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "common/SettingFlag.h"
#include "framework/UniqueHandle.h"
#include "framework/WindowSearch.h"

using testsupport::Child;

namespace {

using e2e::CentreOf;
using e2e::Click;
using e2e::ClipWindow;
using e2e::IsCoveredBy;
using e2e::SetDpi;
using e2e::Snipora;
using e2e::ToolWindow;
using e2e::TypeIntoField;
using e2e::Visible;
using e2e::WaitForClip;
using e2e::WaitForClipEnd;
using e2e::Xdo;

// Control ids handed to GetDlgItem by the tests below. They have to match the ids in Snipora's
// dialog, since GetDlgItem returns null for an id the dialog doesn't have.
constexpr int kInkButton = 1071, kMaskButton = 1070;
constexpr int kOk = 1031, kCancel = 1032, kApply = 1033, kDefault = 1034, kFnBox = 1026;

// Aims at the middle of the control on the screen, so the dialog has to be in view and uncovered
// at that point when this runs.
void ClickItem(HWND dialog, int id) {
    Click(CentreOf(GetDlgItem(dialog, id)));
}

// Finds the dialog by the window property it carries, so neither its title nor its class matters.
// The tests also use a null result as the sign that the dialog is gone.
HWND SettingWindow() {
    return winsearch::FindTopLevelWindowWithProp(L"Snipora_SettingWindow");
}

// Counts hidden windows as well as visible ones. EnumWindows takes a plain function pointer, so
// the lambda captures nothing and reaches the counter through its LPARAM.
int CountWindowsWithProp(const wchar_t* prop) {
    struct Search {
        const wchar_t* prop;
        int count;
    } search{prop, 0};
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (GetPropW(hwnd, s->prop))
                ++s->count;
            // Going on after a match is what makes this a count; FindVisibleWindow below stops at
            // its first match instead.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.count;
}

// The visible top-level window of class `className` other than `except`.
HWND FindVisibleWindow(const wchar_t* className, HWND except = nullptr) {
    struct Search {
        const wchar_t* name;
        HWND except;
        HWND found;
    } search{className, except, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            // A hidden window doesn't match, so waiting for a null result also succeeds when the
            // window is merely hidden. The class name is compared without regard to case.
            if (hwnd != s->except && IsWindowVisible(hwnd) && lstrcmpiW(name, s->name) == 0) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The palette's geometry at 96 dpi: 6-pixel margin, 20-pixel cells 4 pixels apart, 5 columns,
// the "More colours" entry below the fourth row.
POINT PaletteCell(HWND palette, int index) {
    POINT origin{0, 0};
    ClientToScreen(palette, &origin);
    // Gives the middle of a cell in screen coordinates: 24 is a cell plus its gap and 10 is half a
    // cell. Index 4 is column 4 of row 0, so x is 6 + 96 + 10 = 112 and y is 6 + 0 + 10 = 16 from
    // the client origin.
    return POINT{origin.x + 6 + (index % 5) * 24 + 10, origin.y + 6 + (index / 5) * 24 + 10};
}

POINT PaletteOther(HWND palette) {
    POINT origin{0, 0};
    ClientToScreen(palette, &origin);
    RECT client{};
    GetClientRect(palette, &client);
    // Four rows of 24 pixels below the 6-pixel margin end at 102; another 12 lands inside the
    // entry, 114 pixels down and halfway across.
    return POINT{origin.x + client.right / 2, origin.y + 6 + 4 * 24 + 12};
}

// Opens the palette of the colour button `button`, once the palette of a pick before is gone (it
// closes after the click that picked).
HWND OpenPalette(HWND dialog, int button) {
    // Without this wait the search below could return the old palette while it is still closing,
    // and the caller would click into a window about to vanish.
    testsupport::WaitFor([] { return !FindVisibleWindow(L"SnipwerkColourPalette"); }, 3000);
    ClickItem(dialog, button);
    HWND palette = nullptr;
    // The assignment inside the condition keeps the handle for the return. After five seconds
    // without a palette the result is null, which is why callers assert on it.
    testsupport::WaitFor([&] { return (palette = FindVisibleWindow(L"SnipwerkColourPalette")) != nullptr; }, 5000);
    return palette;
}

// Reads from the colour key. If the read leaves `data` untouched the fallback comes back, and
// 0xDEADBEEF equals none of the values expected in these tests, so a missing value shows up as a
// failed comparison.
DWORD ReadDword(const wchar_t* value, DWORD fallback = 0xDEADBEEF) {
    DWORD data = fallback;
    CRegistryMgr().GetExactDWORD(regnames::kColor, value, data);
    return data;
}

// Gives every test an empty registry tree and no earlier Snipora, and follows the dialog as a
// process of its own: `settings_` is the process that shows it, so its end means the dialog is
// finished.
class SettingsE2E : public testing::Test {
protected:
    void SetUp() override {
        // Halting comes before the deletion, so that a Snipora left from an earlier test can't
        // write values back into the tree afterwards.
        testsupport::RunAndWait(Snipora(), L"/HaltAll");
        testsupport::DeleteRegistryTree(regnames::kRoot);
    }
    // Also runs after a failed assertion, when the dialog may still be open. Wait(0) asks for the
    // state without waiting, and a child that still runs is killed.
    void TearDown() override {
        for (Child* child : {&settings_, &second_})
            if (child->started && child->Wait(0) == STILL_ACTIVE)
                child->Kill();
        testsupport::RunAndWait(Snipora(), L"/HaltAll");
    }

    // Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
    // The handle may be null after the timeout, so callers assert on it.
    HWND OpenSettings() {
        EXPECT_TRUE(testsupport::Start(settings_, Snipora(), L"/Setting"));
        HWND dialog = nullptr;
        testsupport::WaitFor([&] { return (dialog = SettingWindow()) != nullptr && IsWindowVisible(dialog); }, 15000);
        return dialog;
    }
    // Waits for the process to end and not just for the window to go, so registry values read
    // afterwards are the final ones.
    bool Closed() { return settings_.Wait(10000) != STILL_ACTIVE; }
    static bool ApplyEnabled(HWND dialog) { return IsWindowEnabled(GetDlgItem(dialog, kApply)) != FALSE; }

    Child settings_, second_;
};

TEST_F(SettingsE2E, FirstOpenWritesTheDefaultsAndTheFlagFollowsTheDialog) {
    // The flag is read in this process while the dialog runs in another, so the test also shows
    // that its state crosses process borders.
    EXPECT_FALSE(settingflag::IsSettingDialogOpen());
    HWND dialog = OpenSettings();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(settingflag::IsSettingDialogOpen());
    // These values are read while the dialog is still open: on an empty registry, opening alone
    // writes the defaults, with no OK or Apply.
    EXPECT_EQ(CRegistryMgr().GetString(regnames::kStartup, regnames::kFn), L"ON");
    // The low three bytes are laid out as in a COLORREF, with red lowest, so 0x0000FF is red; the
    // top byte is FF.
    EXPECT_EQ(ReadDword(regnames::kInk), 0xFF0000FFu);
    // White with 0xA0 in the top byte. 0xA0 is 160, the same number that the separate alpha value
    // holds.
    EXPECT_EQ(ReadDword(regnames::kMask), 0xA0FFFFFFu);
    EXPECT_EQ(ReadDword(regnames::kMaskAlpha), 160u);
    EXPECT_EQ(ReadDword(regnames::kGridAlpha), 96u);
    EXPECT_FALSE(ApplyEnabled(dialog));

    // A second "/Setting" finds the flag and ends without a second dialog.
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/Setting", 15000), 0u);
    EXPECT_EQ(CountWindowsWithProp(L"Snipora_SettingWindow"), 1);

    // WM_COPYDATA to the open dialog brings it to the front.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    // Another window must really be in front first; otherwise the check after the message would
    // pass even if the dialog ignored it.
    SetForegroundWindow(other);
    ASSERT_TRUE(testsupport::WaitFor([&] { return GetForegroundWindow() == other; }, 3000));
    COPYDATASTRUCT data{0, 0, nullptr};
    SendMessageW(dialog, WM_COPYDATA, reinterpret_cast<WPARAM>(other), reinterpret_cast<LPARAM>(&data));
    EXPECT_TRUE(testsupport::WaitFor([&] { return GetForegroundWindow() == dialog; }, 3000));
    DestroyWindow(other);

    ClickItem(dialog, kCancel);
    EXPECT_TRUE(Closed());
    // Checked after the process has ended, so this covers the state left behind by a dialog closed
    // with Cancel.
    EXPECT_FALSE(settingflag::IsSettingDialogOpen());
}

TEST_F(SettingsE2E, PaletteAndColourDialogPicksReachTheRegistryAfterOk) {
    HWND dialog = OpenSettings();
    ASSERT_TRUE(dialog);
    // Blue from the palette, then red again: Apply goes on and off again.
    HWND palette = OpenPalette(dialog, kInkButton);
    ASSERT_TRUE(palette);
    Click(PaletteCell(palette, 4));
    ASSERT_TRUE(testsupport::WaitFor([&] { return !IsWindow(palette); }, 3000));
    // The dialog handles the pick in its own process, some time after the click, so the button's
    // state is polled instead of read once.
    EXPECT_TRUE(testsupport::WaitFor([&] { return ApplyEnabled(dialog); }, 3000));
    palette = OpenPalette(dialog, kInkButton);
    ASSERT_TRUE(palette);
    Click(PaletteCell(palette, 0));
    EXPECT_TRUE(testsupport::WaitFor([&] { return !ApplyEnabled(dialog); }, 3000)) << "back to the saved colour";

    palette = OpenPalette(dialog, kInkButton);
    ASSERT_TRUE(palette);
    // The third pick leaves a real change pending, because the second one had returned the ink to
    // its saved red.
    Click(PaletteCell(palette, 4));  // blue, packed 0xFF0000
    EXPECT_TRUE(testsupport::WaitFor([&] { return ApplyEnabled(dialog); }, 3000));

    // The mask through the system's colour dialog, its red, green and blue fields typed in.
    palette = OpenPalette(dialog, kMaskButton);
    ASSERT_TRUE(palette);
    Click(PaletteOther(palette));
    HWND chooser = nullptr;
    // The settings dialog is excluded in case it has the standard dialog class too. Asking for
    // control 706 makes the wait go on until the chooser has its first colour field, so the typing
    // below has a target.
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return (chooser = FindVisibleWindow(L"#32770", dialog)) != nullptr && GetDlgItem(chooser, 706); },
        10000));
    const struct {
        int id;
        const wchar_t* value;
    } fields[] = {{706, L"10"}, {707, L"200"}, {708, L"30"}};
    for (const auto& field : fields) {
        ASSERT_TRUE(TypeIntoField(GetDlgItem(chooser, field.id), field.value));
    }
    ClickItem(chooser, IDOK);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !IsWindow(chooser); }, 5000));

    // The chooser's own OK has been pressed by now, yet the pick stays inside the settings dialog;
    // the registry still holds the default.
    EXPECT_EQ(ReadDword(regnames::kInk), 0xFF0000FFu) << "nothing written before OK";
    ClickItem(dialog, kOk);
    ASSERT_TRUE(Closed());
    // Blue is the third byte of a COLORREF. The top byte is 0 here, whereas the default ink has FF
    // there.
    EXPECT_EQ(ReadDword(regnames::kInk), 0x00FF0000u);
    // RGB(10, 200, 30) is 0x1EC80A, so the whole value is 0xA01EC80A: the new colour with the
    // default alpha byte kept.
    EXPECT_EQ(ReadDword(regnames::kMask), 0xA0000000u | RGB(10, 200, 30));
}

TEST_F(SettingsE2E, PaletteWorksFromTheKeyboardAndEscapeChangesNothing) {
    HWND dialog = OpenSettings();
    ASSERT_TRUE(dialog);
    HWND palette = OpenPalette(dialog, kInkButton);  // the click leaves the focus on the button
    ASSERT_TRUE(palette);
    // The key goes to whatever has the keyboard focus, which should be the palette. Escape can
    // cancel a dialog as well, hence the check below that the settings dialog is still there.
    Xdo(L"key Escape");
    ASSERT_TRUE(testsupport::WaitFor([&] { return !IsWindow(palette); }, 3000));
    EXPECT_FALSE(ApplyEnabled(dialog)) << "a cancelled palette changes nothing";
    ASSERT_TRUE(SettingWindow()) << "Escape closed the palette only";

    // Relies on the focus being back on the ink button after Escape; there is no mouse click in
    // between.
    Xdo(L"key Down");  // opens the palette on the current colour (red, the first entry)
    ASSERT_TRUE(testsupport::WaitFor([&] { return (palette = FindVisibleWindow(L"SnipwerkColourPalette")) != nullptr; },
                                     3000));
    Xdo(L"key Right");
    Xdo(L"key Return");  // orange
    ASSERT_TRUE(testsupport::WaitFor([&] { return !IsWindow(palette); }, 3000));
    EXPECT_TRUE(testsupport::WaitFor([&] { return ApplyEnabled(dialog); }, 3000));
    ClickItem(dialog, kApply);
    // Apply going grey again is the signal that the save is done, so the registry is read after
    // this wait. The dialog itself stays open.
    EXPECT_TRUE(testsupport::WaitFor([&] { return !ApplyEnabled(dialog); }, 3000));
    EXPECT_EQ(ReadDword(regnames::kInk), static_cast<DWORD>(RGB(255, 128, 0))) << "Apply saved it";
    ClickItem(dialog, kCancel);
    EXPECT_TRUE(Closed());
    // Cancel drops what is pending, but it doesn't take back what Apply has already written.
    EXPECT_EQ(ReadDword(regnames::kInk), static_cast<DWORD>(RGB(255, 128, 0)));
}

// One way to close the dialog after Default was pressed, together with the registry values
// expected afterwards.
struct DefaultCase {
    int closeWith;
    const wchar_t* fn;
    DWORD ink, mask;
};

class SettingsDefaults : public SettingsE2E, public testing::WithParamInterface<DefaultCase> {};

TEST_P(SettingsDefaults, DefaultWritesOnlyWithOk) {
    CRegistryMgr registry;
    // SetUp has deleted the whole tree, so the keys are created before values go into them.
    registry.CreateKey(regnames::kStartup);
    registry.CreateKey(regnames::kColor);
    // Every value differs from its default, so the test can tell a value left alone from one that
    // was reset.
    registry.SetString(regnames::kStartup, regnames::kFn, L"OFF");
    registry.SetDWORD(regnames::kColor, regnames::kMaskAlpha, 0x80);
    registry.SetDWORD(regnames::kColor, regnames::kInk, 0x0000FF00);
    registry.SetDWORD(regnames::kColor, regnames::kMask, 0x80123456);
    HWND dialog = OpenSettings();
    ASSERT_TRUE(dialog);
    // Proves that the dialog loaded the prepared "OFF"; without it the check after Default could
    // pass on a box that had been ticked from the start.
    EXPECT_EQ(IsDlgButtonChecked(dialog, kFnBox), static_cast<UINT>(BST_UNCHECKED));
    ClickItem(dialog, kDefault);
    EXPECT_TRUE(testsupport::WaitFor([&] { return IsDlgButtonChecked(dialog, kFnBox) == BST_CHECKED; }, 3000));
    EXPECT_TRUE(ApplyEnabled(dialog));
    ClickItem(dialog, GetParam().closeWith);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(registry.GetString(regnames::kStartup, regnames::kFn), GetParam().fn);
    EXPECT_EQ(ReadDword(regnames::kInk), GetParam().ink);
    EXPECT_EQ(ReadDword(regnames::kMask), GetParam().mask);
}

// Cancel leaves the prepared values as they were. With OK the mask turns white but keeps its alpha
// byte 0x80 instead of taking the default 0xA0, and the ink becomes red with a top byte of 0, not
// the FF written on a first open.
INSTANTIATE_TEST_SUITE_P(Close, SettingsDefaults,
                         testing::Values(DefaultCase{kCancel, L"OFF", 0x0000FF00, 0x80123456},
                                         DefaultCase{kOk, L"ON", 0x000000FF, 0x80FFFFFF}),
                         testsupport::CaseNumber());

TEST_F(SettingsE2E, ColoursOfTheWrongTypeOrSizeAreReplacedByTheirDefaults) {
    CRegistryMgr registry;
    registry.CreateKey(regnames::kColor);
    UniqueRegKey key;
    // The plain registry API is used because the values need wrong types on purpose.
    // KEY_WOW64_64KEY selects the 64-bit view whatever the bitness of this test program.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, regnames::kColor, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, key.put()),
              ERROR_SUCCESS);
    const wchar_t text[] = L"red";
    RegSetValueExW(key.get(), regnames::kInk, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
    const BYTE two[2] = {0x12, 0x34};
    RegSetValueExW(key.get(), regnames::kMask, 0, REG_BINARY, two, sizeof(two));
    // The low half is 0x55667788, so a reader that simply cut the eight bytes down to four would
    // return that and fail the check for 160.
    const unsigned long long eight = 0x1122334455667788ull;
    RegSetValueExW(key.get(), regnames::kMaskAlpha, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&eight), 8);
    key.reset();

    HWND dialog = OpenSettings();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(ReadDword(regnames::kInk), 0xFF0000FFu);
    EXPECT_EQ(ReadDword(regnames::kMaskAlpha), 160u);
    EXPECT_EQ(ReadDword(regnames::kMask), 0xA0FFFFFFu);
    ClickItem(dialog, kCancel);
    EXPECT_TRUE(Closed());
}

// ---- With Snipora resident: its tool window, the clip, the editor --------------------------

uint32_t ScreenAt(int x, int y) {
    // A rectangle of one pixel, since right and bottom are exclusive.
    const screenpixels::Pixels pixels = screenpixels::CaptureScreen(RECT{x, y, x + 1, y + 1});
    // Sets the top byte to FF, so that the result doesn't depend on what the capture left there.
    return pixels.at(0, 0) | 0xFF000000u;
}

// WM_COPYDATA as another program sends it: the receiver may show a modal dialog before it
// answers, so it is sent from a thread of its own.
class CopyDataSender {
public:
    // The target is captured by value because the thread outlives the constructor call. The
    // structure and the result live on the thread's own stack and stay valid until the send
    // returns.
    explicit CopyDataSender(HWND target)
        : thread_([target] {
              COPYDATASTRUCT data{1, 0, nullptr};
              DWORD_PTR result = 0;
              // The 60-second limit also bounds the join in the destructor, should the receiver
              // not answer.
              SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 60000,
                                  &result);
          }) {}
    // Blocks until the message is answered, so the object's scope should end after the dialog has
    // been closed. A test that leaves early with the dialog open can wait here for up to 60
    // seconds.
    ~CopyDataSender() { thread_.join(); }

private:
    std::thread thread_;
};

// Snipora's version file with the given text for the object's life; what was there before comes
// back afterwards, however the test ends.
class VersionFileInPlace {
public:
    // Writes below Program Files, so the test needs the rights to do that. Missing folders are
    // created on the way and stay afterwards; the destructor deals with the file alone.
    explicit VersionFileInPlace(const std::string& text) {
        wchar_t folder[MAX_PATH] = {};
        ExpandEnvironmentStringsW(L"%ProgramFiles%\\Dren\\Snipora", folder, MAX_PATH);
        SHCreateDirectoryExW(nullptr, folder, nullptr);
        path_ = std::wstring(folder) + L"\\Version.txt";
        hadFile_ = testsupport::FileExists(path_);
        if (hadFile_)
            before_ = testsupport::ReadFileBytes(path_);
        testsupport::WriteFileBytes(path_, text);
    }
    ~VersionFileInPlace() {
        if (hadFile_)
            testsupport::WriteFileBytes(path_, before_);
        else
            DeleteFileW(path_.c_str());
    }

private:
    std::wstring path_;
    // Kept apart from the contents, because an empty file that was there before must come back
    // empty and not be deleted.
    bool hadFile_ = false;
    std::string before_;
};

// Keeps a known picture on the screen while one resident Snipora runs, so captured pixels can be
// compared with what the picture should show at that point.
class ResidentE2E : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::FreshStart());
        screen_ = std::make_unique<KnownScreen>();
    }
    // The mouse button is released because a test may end in the middle of a drag. The picture
    // goes last, after Snipora has been halted and waited for.
    void TearDown() override {
        SetDpi(96);
        Xdo(L"mouseup 1");
        testsupport::RunAndWait(Snipora(), L"/HaltAll");
        resident_.Wait(10000);
        screen_.reset();
    }
    // A start without arguments both leaves Snipora resident and begins a clip. Tests that need a
    // clip later ask for it with "/LaunchSP".
    void StartResident() {
        ASSERT_TRUE(testsupport::Start(resident_, Snipora(), L""));
        ASSERT_TRUE(WaitForClip()) << "the first start begins a clip";
    }
    std::unique_ptr<KnownScreen> screen_;
    Child resident_;
};

TEST_F(ResidentE2E, SettingsFromTheToolWindowColourTheNextCoverAndOutline) {
    StartResident();
    ASSERT_FALSE(settingflag::IsSettingDialogOpen());
    {
        // The braces end the sender's life after the dialog has closed, where its destructor can
        // join without a long wait.
        CopyDataSender request(ToolWindow());
        HWND dialog = nullptr;
        ASSERT_TRUE(testsupport::WaitFor([&] { return Visible(dialog = SettingWindow()); }, 10000));
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), ToolWindow());
        HWND palette = OpenPalette(dialog, kInkButton);
        ASSERT_TRUE(palette);
        Click(PaletteCell(palette, 4));  // blue
        palette = OpenPalette(dialog, kMaskButton);
        ASSERT_TRUE(palette);
        Click(PaletteCell(palette, 3));  // green RGB(0, 176, 80)
        ClickItem(dialog, kOk);
        // The process stays resident here, so the window disappearing has to serve as the sign
        // that OK is done.
        ASSERT_TRUE(testsupport::WaitFor([] { return !SettingWindow(); }, 10000));
    }
    EXPECT_FALSE(settingflag::IsSettingDialogOpen()) << "0 again while the process that showed it runs";
    EXPECT_EQ(resident_.Wait(0), static_cast<DWORD>(STILL_ACTIVE));

    // The clip already on the screen began before the colours changed, so it is ended and a new
    // one is requested.
    Xdo(L"key Escape");
    ASSERT_TRUE(WaitForClipEnd());
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    ASSERT_TRUE(WaitForClip());
    // The expected cover is written as red, green, blue: 0x00B050 is the RGB(0, 176, 80) picked
    // above. Two distant points are sampled outside the selection, which hasn't been started yet.
    for (POINT p : {POINT{40, 40}, POINT{600, 500}})
        EXPECT_TRUE(IsCoveredBy(ScreenAt(p.x, p.y), KnownScreen::Expected(p.x, p.y), 0x00B050))
            << std::hex << ScreenAt(p.x, p.y) << " at " << std::dec << p.x << "," << p.y;

    Xdo(L"mousemove 200 150");
    Xdo(L"mousedown 1");
    for (POINT p : {POINT{260, 200}, POINT{350, 300}, POINT{500, 400}}) {
        Xdo(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y));
        // Short stops between the moves give Snipora time to handle each position as part of a
        // drag.
        Sleep(30);
    }
    testsupport::Pause(300);
    // The drag spans (200, 150) to (500, 400) with the button still down, so (350, 150) is the
    // middle of its top edge. In this pixel red is the third byte and blue the lowest.
    const uint32_t edge = ScreenAt(350, 150);
    EXPECT_LE((edge >> 16) & 0xFF, 0x40u) << std::hex << edge << ": the outline is blue now";
    EXPECT_GE(edge & 0xFF, 0xC0u) << std::hex << edge;
}

TEST_F(ResidentE2E, AboutFromTheToolWindowShowsTheVersionAndASecondStartClosesIt) {
    // Must be in place before Snipora starts. The label checked below shows the first line,
    // "3.1.4-test", and not the Version entry further down, which is different on purpose.
    VersionFileInPlace version("3.1.4-test\r\n[InstallationInfo]\r\nVersion=3.1.4\r\n");
    StartResident();
    // Posted rather than sent, so this thread doesn't wait inside the call while the About window
    // is open.
    PostMessageW(ToolWindow(), WM_SYSCOMMAND, 16, 0);
    HWND about = nullptr;
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return Visible(about = winsearch::FindTopLevelWindowWithProp(L"Snipora_VersionWindow")); }, 10000));
    RECT rect{};
    GetWindowRect(about, &rect);
    EXPECT_EQ(rect.right - rect.left, 400);
    EXPECT_EQ(rect.bottom - rect.top, 177);
    wchar_t text[200] = {};
    GetDlgItemTextW(about, 1088, text, 200);
    EXPECT_STREQ(text, L"Version 3.1.4-test");
    RECT icon{};
    GetWindowRect(GetDlgItem(about, 1086), &icon);
    EXPECT_EQ(icon.right - icon.left, 48);

    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    EXPECT_TRUE(testsupport::WaitFor([] { return !winsearch::FindTopLevelWindowWithProp(L"Snipora_VersionWindow"); },
                                     5000));
}

TEST_F(ResidentE2E, VideoProgramGetsTheNoticeInsteadOfAClip) {
    StartResident();
    Xdo(L"key Escape");
    ASSERT_TRUE(WaitForClipEnd());
    const std::wstring temp = testsupport::TempFolder();
    const std::wstring viewer = temp + L"DrenVideo-player.exe";
    Child video;
    // The child runs under the path in `viewer`, so for Snipora a program with that file name is
    // running.
    ASSERT_TRUE(testsupport::StartObserveChild(video, L"construct", L"SnipE2eVideoNoticeReady",
                                               temp + L"video-notice-report.txt", viewer));

    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    HWND notice = nullptr;
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return Visible(notice = winsearch::FindTopLevelWindowWithProp(L"Snipora_ViderWarningWindow")); },
        10000));
    EXPECT_FALSE(Visible(ClipWindow())) << "no capture behind the notice";

    // Another request that reaches the clip window only brings the notice forward.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    SetForegroundWindow(other);
    ASSERT_TRUE(testsupport::WaitFor([&] { return GetForegroundWindow() == other; }, 3000));
    // Goes straight to the clip window, without another Snipora process in between.
    PostMessageW(ClipWindow(), WM_USER + 13, 0x100, 0xA8);
    EXPECT_TRUE(testsupport::WaitFor([&] { return GetForegroundWindow() == notice; }, 5000));
    // The count includes hidden windows, so a second notice created behind the first would be
    // noticed.
    EXPECT_EQ(CountWindowsWithProp(L"Snipora_ViderWarningWindow"), 1);
    EXPECT_FALSE(Visible(ClipWindow()));
    DestroyWindow(other);

    ClickItem(notice, 1037);
    EXPECT_TRUE(testsupport::WaitFor([&] { return !IsWindow(notice); }, 5000));
    video.Kill();
    // The program has to be gone before the next request, or the notice would come up again.
    // Windows also refuses to delete the file of a running program, which matters for the clean-up
    // at the end.
    video.Wait(5000);
    EXPECT_EQ(testsupport::RunAndWait(Snipora(), L"/LaunchSP"), 0u);
    EXPECT_TRUE(WaitForClip()) << "the program ended: the next request clips";
    DeleteFileW(viewer.c_str());
}

TEST_F(ResidentE2E, CopyNoticeComesBeforeTheCopyUntilItIsSwitchedOff) {
    StartResident();
    Xdo(L"mousemove 200 150");
    Xdo(L"mousedown 1");
    for (POINT p : {POINT{260, 200}, POINT{350, 300}, POINT{420, 330}}) {
        Xdo(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y));
        Sleep(30);
    }
    Xdo(L"mouseup 1");
    HWND editor = nullptr;
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return Visible(editor = winsearch::FindTopLevelWindowWithProp(L"Snipora_EditWindow")); }, 15000));
    testsupport::Pause(500);

    // The system changes this number whenever the clipboard's contents change, so a copy can be
    // noticed without opening the clipboard and getting in its way.
    const DWORD clipboardBefore = GetClipboardSequenceNumber();
    ClickItem(editor, 1010);
    HWND notice = nullptr;
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return Visible(notice = winsearch::FindTopLevelWindowWithProp(L"Snipora_CopyWarningWindow")); },
        10000));
    // Leaves time for a copy that wrongly ran ahead of the notice to show up before the number is
    // compared.
    testsupport::Pause(300);
    EXPECT_EQ(GetClipboardSequenceNumber(), clipboardBefore) << "nothing copied while the notice is open";
    ClickItem(notice, 1079);  // do not show again
    EXPECT_TRUE(testsupport::WaitFor([&] { return IsDlgButtonChecked(notice, 1079) == BST_CHECKED; }, 3000));
    ClickItem(notice, 1081);
    EXPECT_TRUE(testsupport::WaitFor([&] { return !IsWindow(notice); }, 5000));
    EXPECT_TRUE(testsupport::WaitFor([&] { return GetClipboardSequenceNumber() != clipboardBefore; }, 5000))
        << "the copy follows the notice";
    DWORD suppressed = 0;
    EXPECT_TRUE(CRegistryMgr().GetDWORD(regnames::kSetting, regnames::kCopyWarnning, suppressed));
    EXPECT_EQ(suppressed, 1u);

    // A new starting number is needed, since the first copy has already moved the old one.
    const DWORD clipboardSecond = GetClipboardSequenceNumber();
    ClickItem(editor, 1010);
    EXPECT_TRUE(testsupport::WaitFor([&] { return GetClipboardSequenceNumber() != clipboardSecond; }, 5000));
    // Looked up after the second copy has arrived; the notice comes before a copy, so by now it
    // would be open if it were still in use.
    EXPECT_FALSE(winsearch::FindTopLevelWindowWithProp(L"Snipora_CopyWarningWindow")) << "no notice the second time";
}

}  // namespace
