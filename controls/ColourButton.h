#pragma once
#include <windows.h>

#include <string>

#include "framework/Control.h"

// An owner-drawn button that shows a colour as a swatch and lets the user pick another one.
// A click (or Space, Enter, F4, Alt+Down while it has the focus) opens a small palette of
// common colours below it, with one more entry that opens the system's standard colour
// dialog (the current colour preselected). A pick sets the colour, repaints, and tells the
// parent with WM_COMMAND (id, kNotifyChanged); Escape or a click elsewhere closes the palette
// and changes nothing. Attach it to a template button; the parent reflects WM_DRAWITEM and
// WM_COMMAND to it.
//
// Colours are packed as COLORREF (red in the lowest byte, 0x00BBGGRR), as the registry keeps them.
// With high contrast on, the face, frame and texts take the system colours; the swatch keeps the
// colour it shows.
class CColourButton : public CControlBase {
public:
    // The notification code of WM_COMMAND sent to the parent after the colour changed.
    static constexpr WORD kNotifyChanged = 0x0C01;
    static constexpr int kPaletteColumns = 5;
    static constexpr int kPaletteSize = 20;
    // The palette's colours, in order (row by row).
    static const COLORREF kPalette[kPaletteSize];

    CColourButton() = default;

    bool AttachButton(HWND button);
    bool AttachButton(HWND dialog, int id) { return AttachButton(GetDlgItem(dialog, id)); }

    void SetColour(COLORREF colour);
    COLORREF Colour() const { return colour_; }

    // The text of the palette's last entry, which opens the system's colour dialog.
    void SetOtherCaption(const std::wstring& text) { otherCaption_ = text; }

    // Opens the palette under the button and runs it until a pick or a cancel; true when a
    // colour was picked. The parent has been told by then.
    bool OpenPalette();

    std::optional<LRESULT> OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void DrawItem(const DRAWITEMSTRUCT& item);
    bool ChooseOther();
    void Pick(COLORREF colour);

    COLORREF colour_ = RGB(255, 0, 0);
    std::wstring otherCaption_ = L"More colours...";
    bool paletteOpen_ = false;
};
