/*
 * Checks the image button and the icon list by what they paint: each test shows a real dialog,
 * brings a control into a state, captures its pixels and compares them with reference images or
 * counts exact colours. Pointer input is real and comes from the host's xdotool, so the tests need
 * a display where nothing covers the dialog. The fixture parks the pointer outside the dialog
 * before creating it, because the tests start from the state without hover. After each input the
 * message queue must be pumped before capturing, or the controls may not have repainted yet.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ScreenPixels.h"
#include "SkinnedControlsTestIds.h"
#include "TestSupport.h"
#include "framework/Dialog.h"
#include "framework/GdiplusSession.h"
#include "framework/UniqueHandle.h"
#include "controls/ImageComboBox.h"
#include "controls/NormalButton.h"
#include "snipora/res/ImageIds.h"

using namespace screenpixels;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Undo has four different looks at 100 %: normal, pressed, hover and its own disabled image.
constexpr ButtonImageIds kUndo = ButtonImages(IDP_UNDO, 0);
constexpr ButtonImageIds kZoomIn = ButtonImages(IDP_ZOOM_IN, 0);
// The image button is given exactly this size, so a capture of it can be compared with a reference
// from pixel (0, 0) on.
constexpr int kImageWidth = 28, kImageHeight = 23;

const wchar_t kRectangleText[] = L"Rectangle";
const wchar_t kEllipseText[] = L"Ellipse";
const wchar_t kFreeFormText[] = L"Free-form";

// Hover tracking follows real pointer moves; WM_MOUSELEAVE comes a little later.
bool WaitForHover(const CNormalButton& button, bool hover) {
    // At most 100 rounds of 20 ms, so about two seconds, and it returns as soon as the state is
    // reached.
    for (int i = 0; i < 100; ++i) {
        if (button.IsHover() == hover) {
            // The flag can change before the button has repainted; this gives the new look time to
            // reach the screen.
            Pump(50);
            return true;
        }
        Pump(20);
    }
    return false;
}

class CSkinTestDialog : public CDialogBase {
public:
    CSkinTestDialog() : CDialogBase(IDD_SKIN_TEST) {
        const int step = ImageStep(list.DpiX());
        // The order must be that of the InsertEntry calls in OnInitDialog: rectangle 0, ellipse 1,
        // free-form 2.
        const UINT entries[3] = {UINT(ImageId(IDP_LIST_RECTANGLE, step, 0)), UINT(ImageId(IDP_LIST_ELLIPSE, step, 0)),
                                 UINT(ImageId(IDP_LIST_FREE_FORM, step, 0))};
        list.LoadImages(UINT(ImageId(IDP_LIST_MARKER, step, 0)), entries);
    }
    CNormalButton images;
    CNormalButton plain;
    CNormalButton framed;
    CImageComboBox list;

protected:
    BOOL OnInitDialog() override {
        SetWindowPos(hwnd(), HWND_TOP, 40, 40, 400, 320, SWP_NOACTIVATE);
        images.AttachButton(hwnd(), IDC_SKIN_IMAGES);
        MoveWindow(images.hwnd(), 10, 10, kImageWidth, kImageHeight, FALSE);
        images.SetUseSystemFace(false);
        // The references are drawn over white, so the button must have the same colour behind its
        // images.
        images.SetBackgroundColour(kWhite);
        images.SetImages(0, kUndo.normal, kUndo.pressed, kUndo.hover, kUndo.disabled, kUndo.focused);
        images.SetImages(1, kZoomIn.normal, kZoomIn.pressed, kZoomIn.hover, kZoomIn.disabled, kZoomIn.focused);

        // Without antialiasing the strokes have exactly the caption colour. Smoothed edges would
        // be blends, and the tests that count exact colours would miss them.
        font_.reset(CreateFontW(-28, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                                L"Tahoma"));
        for (CNormalButton* button : {&plain, &framed}) {
            button->AttachButton(hwnd(), button == &plain ? IDC_SKIN_PLAIN : IDC_SKIN_FRAMED);
            // WM_SETFONT does not hand over the font, so the dialog keeps it in font_ and frees it
            // there.
            SendMessageW(button->hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
            button->SetUseSystemFace(false);
            button->SetBackgroundColour(kWhite);
        }
        MoveWindow(plain.hwnd(), 60, 10, 120, 44, FALSE);
        plain.SetPlainTextColour(kBlack);
        MoveWindow(framed.hwnd(), 200, 10, 120, 44, FALSE);
        // Four pixels inside the 120 by 44 button on each side. The caption rectangle is what sets
        // this button apart from the plain one, which has none.
        framed.SetTextRect(RECT{4, 4, 116, 40});
        // Only the fourth colour is red, so red pixels on the button show that this one was used.
        framed.SetTextColours(kGreen, kGreen, kGreen, kRed, kGreen);

        list.AttachDlgItem(hwnd(), IDC_SKIN_LIST);
        SetWindowPos(list.hwnd(), nullptr, 10, 80, 220, 160, SWP_NOZORDER);
        list.InsertEntry(0, kRectangleText);
        list.InsertEntry(1, kEllipseText);
        list.InsertEntry(2, kFreeFormText);
        // Index -1 sets the height of the closed field; index 0 in the next call sets that of the
        // list's entries.
        SendMessageW(list.hwnd(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 32);
        SendMessageW(list.hwnd(), CB_SETITEMHEIGHT, 0, 32);
        // Makes the ellipse the current entry, whose icon and marker the list test looks for. It
        // must follow the inserts, since an index without an entry selects nothing.
        SendMessageW(list.hwnd(), CB_SETCURSEL, 1, 0);
        ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
        // FALSE tells the dialog manager not to give a control the focus, in keeping with showing
        // the window without activating it.
        return FALSE;
    }

private:
    UniqueFont font_;
};

class SkinnedControls : public testsupport::GdiplusSuite {
protected:
    void SetUp() override {
        // The dialog covers x from 40 to 440 and y from 40 to 360, so this point lies outside it.
        MovePointer(1000, 700);  // away from every control
        dialog_ = std::make_unique<CSkinTestDialog>();
        ASSERT_TRUE(dialog_->Create(nullptr));
        Pump(200);
    }
    void TearDown() override {
        // A test that ends between mousedown and mouseup would leave the real button held down for
        // the tests after it.
        RunHost(L"/usr/bin/xdotool mouseup 1");
        dialog_.reset();
        Pump(100);
    }

    POINT Centre(HWND control) const {
        RECT rect{};
        GetWindowRect(control, &rect);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // Largest channel difference between the image button and resource `id` over white.
    int ImagesButtonDiffersFrom(UINT id) {
        const Pixels shown = CaptureClient(dialog_->images.hwnd());
        return Difference(shown, 0, 0, Reference(id, kImageWidth, kImageHeight, kWhite));
    }

    std::unique_ptr<CSkinTestDialog> dialog_;
};

TEST_F(SkinnedControls, ButtonShowsTheImageOfEachState) {
    CNormalButton& button = dialog_->images;
    // The four looks differ, so matching one of them identifies the state shown.
    ASSERT_GT(Difference(Reference(kUndo.normal, kImageWidth, kImageHeight, kWhite), 0, 0,
                         Reference(kUndo.hover, kImageWidth, kImageHeight, kWhite)),
              20);
    EXPECT_LE(ImagesButtonDiffersFrom(kUndo.normal), 2) << "normal";

    const POINT centre = Centre(button.hwnd());
    MovePointer(centre.x, centre.y);
    ASSERT_TRUE(WaitForHover(button, true));
    EXPECT_LE(ImagesButtonDiffersFrom(kUndo.hover), 2) << "under the pointer";

    MovePointer(1000, 700);
    ASSERT_TRUE(WaitForHover(button, false));
    EXPECT_LE(ImagesButtonDiffersFrom(kUndo.normal), 2) << "after the pointer left";

    MovePointer(centre.x, centre.y);
    RunHost(L"/usr/bin/xdotool mousedown 1");
    // There is no flag to poll for the pressed look, so a fixed time is pumped instead.
    Pump(200);
    EXPECT_LE(ImagesButtonDiffersFrom(kUndo.pressed), 2) << "pressed";
    // Released and moved away before disabling, so that neither the press nor the hover is still
    // in effect when the disabled image is checked.
    RunHost(L"/usr/bin/xdotool mouseup 1");
    MovePointer(1000, 700);
    Pump(200);

    EnableWindow(button.hwnd(), FALSE);
    EXPECT_LE(ImagesButtonDiffersFrom(kUndo.disabled), 2) << "disabled";
}

TEST_F(SkinnedControls, ImageSetOneShowsItsImagesInEveryState) {
    CNormalButton& button = dialog_->images;
    button.SetCurrentSet(1);
    EXPECT_LE(ImagesButtonDiffersFrom(kZoomIn.normal), 2) << "normal";

    const POINT centre = Centre(button.hwnd());
    MovePointer(centre.x, centre.y);
    ASSERT_TRUE(WaitForHover(button, true));
    EXPECT_LE(ImagesButtonDiffersFrom(kZoomIn.hover), 2) << "under the pointer";
    MovePointer(1000, 700);
    ASSERT_TRUE(WaitForHover(button, false));

    EnableWindow(button.hwnd(), FALSE);
    EXPECT_LE(ImagesButtonDiffersFrom(kZoomIn.disabled), 2) << "disabled";
}

TEST_F(SkinnedControls, DisabledCaptionWithoutCaptionRectangleIsEmbossed) {
    const uint32_t emboss = Rgb(CNormalButton::kEmbossColour);
    const Pixels enabled = CaptureClient(dialog_->plain.hwnd());
    EXPECT_GT(Count(enabled, Rgb(kBlack)), 20);
    // The baseline: no emboss pixel while enabled, so those counted below come from disabling the
    // button.
    EXPECT_EQ(Count(enabled, emboss), 0);

    EnableWindow(dialog_->plain.hwnd(), FALSE);
    const Pixels disabled = CaptureClient(dialog_->plain.hwnd());
    EXPECT_GT(Count(disabled, Rgb(kBlack)), 20) << "the caption itself stays";
    EXPECT_GT(Count(disabled, emboss), 10) << "shadow one pixel right and down";
    // The shadow shows right of and below the strokes: for a shadow pixel, the pixel up and
    // left of it is the caption's.
    int besideCaption = 0;
    // Row and column 0 are left out because each pixel is compared with its neighbour one up and
    // one left.
    for (int y = 1; y < disabled.height; ++y)
        for (int x = 1; x < disabled.width; ++x)
            besideCaption += disabled.at(x, y) == emboss && disabled.at(x - 1, y - 1) == Rgb(kBlack);
    EXPECT_GT(besideCaption, 5);
}

TEST_F(SkinnedControls, CaptionRectangleTakesTheSetOneColourInSetOne) {
    struct Case {
        int set;
        COLORREF expected, absent;
    };
    for (const Case& c : {Case{0, kGreen, kRed}, Case{1, kRed, kGreen}}) {
        dialog_->framed.SetCurrentSet(c.set);
        const Pixels shown = CaptureClient(dialog_->framed.hwnd());
        EXPECT_GT(Count(shown, Rgb(c.expected)), 20) << "set " << c.set;
        EXPECT_EQ(Count(shown, Rgb(c.absent)), 0) << "set " << c.set;
    }
}

TEST_F(SkinnedControls, ListShowsTheIconInTheFieldAndMarksTheCurrentEntryWhenOpen) {
    const auto& metrics = CImageComboBox::SharedMetrics();
    // The references below use the plain resource ids without ImageId's scaling step, so at
    // another DPI the list would show different images.
    ASSERT_EQ(dialog_->list.DpiX(), 96) << "this test expects the 100 % images";
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);

    // Closed: entry 1's icon at x = 4 of the field (highlighted or not, as the focus has it).
    const Pixels field = CaptureClient(dialog_->list.hwnd());
    // A reference includes the colour behind the icon, so the field is searched once with each
    // background it can have. A negative x means not found, and the comparison below then fails.
    POINT at = Find(field, Reference(IDP_LIST_ELLIPSE, metrics.iconWidth, metrics.iconHeight, face));
    if (at.x < 0)
        at = Find(field, Reference(IDP_LIST_ELLIPSE, metrics.iconWidth, metrics.iconHeight, highlight));
    EXPECT_EQ(at.x, CImageComboBox::kFieldIconX);

    // Open it as a person does; the open list marks the current entry left of its icon.
    RECT fieldRect{};
    GetWindowRect(dialog_->list.hwnd(), &fieldRect);
    // Twenty pixels right and ten down is inside the closed field, which is 32 high.
    MovePointer(fieldRect.left + 20, fieldRect.top + 10);
    RunHost(L"/usr/bin/xdotool click 1");
    Pump(300);
    ASSERT_TRUE(SendMessageW(dialog_->list.hwnd(), CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(dialog_->list.CurrentIndex(), 1);
    // The open list is a window of its own, not part of the combo box's client area, so its handle
    // has to be asked for. The call fails unless cbSize is filled in.
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(dialog_->list.hwnd(), &info));
    const Pixels open = CaptureClient(info.hwndList);

    const POINT marker = Find(open, Reference(IDP_LIST_MARKER, metrics.markerSize, metrics.markerSize, face));
    // The marker is centred in a column 40 pixels wide: one of 16 pixels would start at (40 - 16)
    // / 2 = 12.
    EXPECT_EQ(marker.x, (40 - metrics.markerSize) / 2);
    POINT icon = Find(open, Reference(IDP_LIST_ELLIPSE, metrics.iconWidth, metrics.iconHeight, highlight));
    if (icon.x < 0)
        icon = Find(open, Reference(IDP_LIST_ELLIPSE, metrics.iconWidth, metrics.iconHeight, face));
    EXPECT_EQ(icon.x, CImageComboBox::kListIconX);
    // On the same entry: the marker is centred on the icon's height.
    EXPECT_EQ(marker.y, icon.y + (metrics.iconHeight - metrics.markerSize) / 2);
    const POINT other = Find(open, Reference(IDP_LIST_RECTANGLE, metrics.iconWidth, metrics.iconHeight, face));
    EXPECT_EQ(other.x, CImageComboBox::kListIconX) << "the other entries show their icons too";
    // The rectangle is entry 0 and the ellipse entry 1, so its icon must be higher up.
    EXPECT_LT(other.y, icon.y);

    // Closes the list so that TearDown does not destroy the dialog with the list still open.
    SendMessageW(dialog_->list.hwnd(), CB_SHOWDROPDOWN, FALSE, 0);
}

}  // namespace
