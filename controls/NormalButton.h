#pragma once
#include <windows.h>

#include "framework/Control.h"

// An owner-drawn push button painted from PNG resources: one image per state slot, in up to
// ten switchable image sets, with an optional caption (the window text, in the button's font)
// drawn over the image. Attach it to a template button; the parent dialog reflects
// WM_DRAWITEM to it. Every paint goes through a memory bitmap, and the background is never
// erased separately, so the button does not flicker.
class CNormalButton : public CControlBase {
public:
    static constexpr int kImageSets = 10;
    enum Slot { kSlotNormal = 0, kSlotPressed, kSlotHover, kSlotDisabled, kSlotFocused, kSlotCount };
    // Caption colours used when a caption rectangle is set.
    enum TextColour { kTextDisabled = 0, kTextNormal, kTextHover, kTextSet1, kTextPressed, kTextColourCount };
    // The colour of the embossed shadow of a disabled caption without caption rectangle.
    static constexpr COLORREF kEmbossColour = RGB(145, 145, 158);

    CNormalButton() = default;

    // Attaches and makes the control owner-drawn.
    bool AttachButton(HWND button);
    bool AttachButton(HWND dialog, int id) { return AttachButton(GetDlgItem(dialog, id)); }

    // Resource ids of the five slots of image set `set` (0 to 9), or of the current set. A
    // zero id leaves that state without image. Both switch back to PNG resources.
    void SetImages(int set, UINT normal, UINT pressed, UINT hover, UINT disabled, UINT focused);
    void SetImages(UINT normal, UINT pressed, UINT hover, UINT disabled, UINT focused);
    UINT Image(int set, int slot) const;

    // Image set in use; a change repaints.
    void SetCurrentSet(int set);
    int CurrentSet() const { return currentSet_; }

    // Where the caption goes, relative to the button. Empty: centred in the whole button with
    // the plain text colour (pressed and hover nudge it, disabled embosses it).
    void SetTextRect(const RECT& rect) { textRect_ = rect; }
    void SetTextColour(TextColour which, COLORREF colour) { textColours_[which] = colour; }
    void SetTextColours(COLORREF disabled, COLORREF normal, COLORREF hover, COLORREF set1, COLORREF pressed);
    void SetPlainTextColour(COLORREF colour) { plainTextColour_ = colour; }
    void SetTextFormat(UINT drawTextFlags) { textFormat_ = drawTextFlags; }

    // Background: the system button face (default), a colour, or a PNG resource (optionally a
    // part of it) drawn before the state image.
    void SetUseSystemFace(bool on) { useSystemFace_ = on; }
    void SetBackgroundColour(COLORREF colour) { backgroundColour_ = colour; }
    void SetBackgroundImage(UINT id, const RECT* source = nullptr);

    void SetFocusImage(bool on) { focusImage_ = on; }
    void SetHoverTracking(bool on) { hoverTracking_ = on; }
    void SetPressedImage(bool on) { pressedImage_ = on; }
    // Load the slot images as bitmap resources, drawn unscaled at the top-left corner.
    void SetUseBitmapResource(bool on) { useBitmapResource_ = on; }
    // Give the focus back to the window that had it once the button releases the mouse.
    void SetRestoreFocus(bool on) { restoreFocus_ = on; }

    bool IsHover() const { return hover_; }
    bool HasFocus() const { return hasFocus_; }

    // The slot a paint shows for these item states (ODS_* flags) and the button's flags.
    int StateSlot(UINT itemState) const;

    std::optional<LRESULT> OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void DrawItem(const DRAWITEMSTRUCT& item);
    void DrawBackground(HDC dc, const RECT& rect);
    void DrawStateImage(HDC dc, const RECT& rect, int slot);
    void DrawCaption(HDC dc, const RECT& rect, UINT itemState);

    UINT images_[kImageSets][kSlotCount] = {};
    int currentSet_ = 0;
    bool hover_ = false;
    bool focusImage_ = false;
    bool hasFocus_ = false;
    bool hoverTracking_ = true;
    bool pressedImage_ = true;
    RECT textRect_ = {};
    COLORREF textColours_[kTextColourCount] = {};
    COLORREF plainTextColour_ = 0;
    bool useBitmapResource_ = false;
    bool useSystemFace_ = true;
    COLORREF backgroundColour_ = RGB(255, 255, 255);
    UINT textFormat_ = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    UINT backgroundImage_ = 0;
    RECT backgroundSource_ = {};
    bool hasBackgroundSource_ = false;
    HWND previousFocus_ = nullptr;
    bool restoreFocus_ = false;
};
