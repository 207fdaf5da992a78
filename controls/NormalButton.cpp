/*
 * Turns a template button into a picture button whose look is worked out afresh at each paint.
 * HandleMessage keeps the hover and focus state and asks for repaints; the WM_DRAWITEM reflected
 * by the parent then leads to DrawItem, which layers background, state image and caption.
 * StateSlot combines the item's flags with the tracked state to choose the image. Of the setters
 * only SetCurrentSet repaints, so after any other the caller has to invalidate a visible button
 * itself.
 */
#include "controls/NormalButton.h"

#include <string>

#include "controls/BufferedDraw.h"
#include "framework/GdiScopes.h"
#include "framework/Resources.h"
#include "framework/UniqueHandle.h"
#include "controls/PngResource.h"

bool CNormalButton::AttachButton(HWND button) {
    if (!Attach(button))
        return false;
    // The object may outlive an earlier button (a window built again): its pointer and focus
    // states belonged to that window. A hover left set would never be tracked again, since
    // tracking starts only when the hover look does.
    hover_ = false;
    hasFocus_ = false;
    previousFocus_ = nullptr;
    const LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
    // The type bits hold one number, not separate flags, so they are cleared before the new type
    // goes in. BS_AUTO3STATE (6) merely OR-ed with BS_OWNERDRAW (0x0B) would give 0x0F.
    if ((style & BS_TYPEMASK) != BS_OWNERDRAW)
        SetWindowLongPtrW(button, GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
    return true;
}

void CNormalButton::SetImages(int set, UINT normal, UINT pressed, UINT hover, UINT disabled, UINT focused) {
    if (set < 0 || set >= kImageSets)
        return;
    UINT* slots = images_[set];
    slots[kSlotNormal] = normal;
    slots[kSlotPressed] = pressed;
    slots[kSlotHover] = hover;
    slots[kSlotDisabled] = disabled;
    slots[kSlotFocused] = focused;
    // SetUseBitmapResource(true) therefore has to come after SetImages, or it is undone here.
    useBitmapResource_ = false;
}

void CNormalButton::SetImages(UINT normal, UINT pressed, UINT hover, UINT disabled, UINT focused) {
    SetImages(currentSet_, normal, pressed, hover, disabled, focused);
}

// An index out of range gives 0, which DrawStateImage takes as "no image".
UINT CNormalButton::Image(int set, int slot) const {
    if (set < 0 || set >= kImageSets || slot < 0 || slot >= kSlotCount)
        return 0;
    return images_[set][slot];
}

void CNormalButton::SetCurrentSet(int set) {
    if (set < 0 || set >= kImageSets || set == currentSet_)
        return;
    currentSet_ = set;
    if (hwnd())
        InvalidateRect(hwnd(), nullptr, FALSE);
}

void CNormalButton::SetTextColours(COLORREF disabled, COLORREF normal, COLORREF hover, COLORREF set1,
                                   COLORREF pressed) {
    textColours_[kTextDisabled] = disabled;
    textColours_[kTextNormal] = normal;
    textColours_[kTextHover] = hover;
    textColours_[kTextSet1] = set1;
    textColours_[kTextPressed] = pressed;
}

// The rectangle is copied, so the caller's may be a temporary; null means the whole image.
void CNormalButton::SetBackgroundImage(UINT id, const RECT* source) {
    backgroundImage_ = id;
    hasBackgroundSource_ = source != nullptr;
    backgroundSource_ = source ? *source : RECT{};
}

// The first match wins: pressed, disabled, hover, focused, normal. A pressed button with the
// pressed image switched off shows the normal image even under the pointer, and a disabled one
// never shows the hover image.
int CNormalButton::StateSlot(UINT itemState) const {
    if (itemState & ODS_SELECTED)
        return pressedImage_ ? kSlotPressed : kSlotNormal;
    if (itemState & ODS_DISABLED)
        return kSlotDisabled;
    if (hoverTracking_ && hover_)
        return kSlotHover;
    if (hasFocus_ && focusImage_)
        return kSlotFocused;
    return kSlotNormal;
}

std::optional<LRESULT> CNormalButton::OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DRAWITEM) {
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return std::nullopt;
}

LRESULT CNormalButton::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MOUSEMOVE:
        // While the button is held down it has the capture, which keeps the hover look off.
        // TME_LEAVE is good for one WM_MOUSELEAVE only, so it is requested again each time the
        // hover starts.
        if (GetCapture() != hwnd() && hoverTracking_ && !hover_) {
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd(), 0};
            TrackMouseEvent(&track);
            hover_ = true;
            InvalidateRect(hwnd(), nullptr, FALSE);
        }
        break;
    case WM_MOUSELEAVE:
        hover_ = false;
        if (IsWindowEnabled(hwnd()))
            InvalidateRect(hwnd(), nullptr, FALSE);
        break;
    case WM_LBUTTONDOWN:
        // A press ends the hover look; the first mouse move after the capture is released brings
        // it back.
        hover_ = false;
        break;
    case WM_SETFOCUS: {
        const LRESULT result = DefaultHandler(msg, wParam, lParam);
        // wParam is the window that lost the focus; it is null when that was not a window of this
        // thread's input queue.
        previousFocus_ = reinterpret_cast<HWND>(wParam);
        hasFocus_ = true;
        return result;
    }
    case WM_KILLFOCUS: {
        const LRESULT result = DefaultHandler(msg, wParam, lParam);
        hasFocus_ = false;
        return result;
    }
    case WM_CAPTURECHANGED:
        // The capture ends when the mouse button is released. The remembered window may have been
        // destroyed since, hence IsWindow; clearing it afterwards gives the focus back once per
        // focus gain.
        if (restoreFocus_ && previousFocus_ && IsWindow(previousFocus_)) {
            SetFocus(previousFocus_);
            previousFocus_ = nullptr;
        }
        break;
    case WM_ERASEBKGND:
        return 0;
    case WM_SYSCOLORCHANGE:
        // Only the system face follows the system colours; the other backgrounds are fixed by the
        // owner.
        if (useSystemFace_)
            InvalidateRect(hwnd(), nullptr, TRUE);
        break;
    case WM_NCHITTEST:
        DefaultHandler(msg, wParam, lParam);
        // The default answer is dropped: the whole button counts as client area, so it gets the
        // mouse messages even if the default would report itself transparent.
        return HTCLIENT;
    default:
        break;
    }
    return DefaultHandler(msg, wParam, lParam);
}

void CNormalButton::DrawItem(const DRAWITEMSTRUCT& item) {
    controls::DrawItemBuffered(item, [&](HDC dc, int width, int height) {
        // Everything is drawn in the item's own coordinates, with the item at (0, 0).
        const RECT local{0, 0, width, height};
        // Has to come first, since it fills the whole rectangle; transparent parts of a PNG state
        // image let it show through.
        DrawBackground(dc, local);
        DrawStateImage(dc, local, StateSlot(item.itemState));
        DrawCaption(dc, local, item.itemState);
    });
}

void CNormalButton::DrawBackground(HDC dc, const RECT& rect) {
    // If the image can't be drawn, for example because the resource is missing, the system face or
    // the plain colour takes its place, so the area is painted in any case.
    if (backgroundImage_ != 0 &&
        pngres::Draw(dc, backgroundImage_, rect, hasBackgroundSource_ ? &backgroundSource_ : nullptr))
        return;
    if (useSystemFace_) {
        FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    UniqueBrush brush(CreateSolidBrush(backgroundColour_));
    FillRect(dc, &rect, brush.get());
}

void CNormalButton::DrawStateImage(HDC dc, const RECT& rect, int slot) {
    const UINT id = Image(currentSet_, slot);
    if (id == 0)
        return;
    if (!useBitmapResource_) {
        pngres::Draw(dc, id, rect);
        return;
    }
    // Loaded anew at each paint, unlike the PNG path, where pngres::Draw keeps the decoded pixels.
    UniqueBitmap image(static_cast<HBITMAP>(
        LoadImageW(res::Module(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    BITMAP info{};
    if (!image || !GetObjectW(image.get(), sizeof(info), &info))
        return;
    MemoryDc source(dc);
    // The order of declaration matters: locals go in reverse, so the selection ends before the DC
    // and the bitmap do. A bitmap still selected into a DC can't be deleted.
    SelectedObject selected(source.get(), image.get());
    // SRCCOPY ignores alpha, so the bitmap replaces the background wherever it lies.
    BitBlt(dc, rect.left, rect.top, info.bmWidth, info.bmHeight, source.get(), 0, 0, SRCCOPY);
}

void CNormalButton::DrawCaption(HDC dc, const RECT& rect, UINT itemState) {
    const int length = GetWindowTextLengthW(hwnd());
    if (length <= 0)
        return;
    // GetWindowTextW also writes a terminator, so "OK" needs three characters. The resize then
    // cuts the string to the count really copied, which may be less than the length reported
    // before.
    std::wstring caption(static_cast<size_t>(length) + 1, L'\0');
    caption.resize(static_cast<size_t>(GetWindowTextW(hwnd(), caption.data(), length + 1)));

    const bool pressed = (itemState & ODS_SELECTED) != 0;
    const bool disabled = (itemState & ODS_DISABLED) != 0;
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    SelectedObject font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd(), WM_GETFONT, 0, 0)));
    const COLORREF previousColour = GetTextColor(dc);

    // A caption rectangle selects the mode in which the colour shows the state; without one, the
    // position and the embossing do.
    if (!IsRectEmpty(&textRect_)) {
        RECT text = textRect_;
        OffsetRect(&text, rect.left, rect.top);
        // Keeps the caption inside the button; a rectangle wholly outside becomes empty.
        IntersectRect(&text, &text, &rect);
        COLORREF colour = textColours_[kTextNormal];
        // The first match wins, so image set 1 has a single caption colour, whether pressed,
        // hovered or disabled.
        if (currentSet_ == 1)
            colour = textColours_[kTextSet1];
        else if (pressed)
            colour = textColours_[kTextPressed];
        else if (hover_)
            colour = textColours_[kTextHover];
        else if (disabled)
            colour = textColours_[kTextDisabled];
        SetTextColor(dc, colour);
        DrawTextW(dc, caption.c_str(), -1, &text, textFormat_);
    } else {
        RECT text = rect;
        if (pressed)
            OffsetRect(&text, 1, 1);
        else if (hover_)
            OffsetRect(&text, -1, -1);
        // The shadow is drawn first so that the caption lies on top of it. For a text rectangle of
        // (0, 0, 80, 24) the shadow's is (1, 1, 81, 25), which leaves a lighter edge at the lower
        // right.
        if (disabled) {
            RECT shadow = text;
            OffsetRect(&shadow, 1, 1);
            SetTextColor(dc, kEmbossColour);
            DrawTextW(dc, caption.c_str(), -1, &shadow, textFormat_);
        }
        SetTextColor(dc, plainTextColour_);
        DrawTextW(dc, caption.c_str(), -1, &text, textFormat_);
    }

    SetTextColor(dc, previousColour);
    SetBkMode(dc, previousMode);
}
