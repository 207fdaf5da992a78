#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Control.h"

namespace Gdiplus {
class Bitmap;
class Graphics;
}

// An owner-drawn list of three entries (the tool window's shapes: rectangle, ellipse, free form),
// each with its icon left of its text. While the list is open, the current entry is marked with a
// dot left of its icon. The owner picks the images for the screen dpi read at construction
// (DpiX()) and hands them to LoadImages; they are decoded once and live as long as the object; a
// GDI+ session must be running.
// The template control is a CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED combo box without
// CBS_HASSTRINGS: an entry's item data points to its text. The texts are the control's own
// copies, and item data is only ever read as one of them: entries come from InsertEntry alone.
// CB_ADDSTRING, CB_INSERTSTRING and CB_SETITEMDATA from anyone else (another process can send
// them) are refused with CB_ERR, and an entry that still gets in some other way (LB_ADDSTRING to
// the list window) is drawn without text, never by following its item data.
class CImageComboBox : public CControlBase {
public:
    CImageComboBox();
    ~CImageComboBox() override;

    // Inserts an entry at `index` (-1: at the end) whose text is a copy of `text`. Returns the
    // index, or a CB_ERR value.
    int InsertEntry(int index, const wchar_t* text);

    // PNG resources of the calling module: the open list's marker and the three entries' icons.
    void LoadImages(UINT markerImage, const UINT (&entryImages)[3]);

    int CurrentIndex() const { return currentIndex_; }
    int DpiX() const { return dpiX_; }
    int DpiY() const { return dpiY_; }

    // Metrics shared by every instance, scaled to the dpi of the newest one.
    struct Metrics {
        int margin, iconWidth, iconHeight, markerSize;
    };
    static const Metrics& SharedMetrics();

    // Left of the entry icon: in the open list (right of the marker column) and in the field.
    static constexpr int kListIconX = 36;
    static constexpr int kFieldIconX = 4;

    std::optional<LRESULT> OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void DrawItem(const DRAWITEMSTRUCT& item);
    LRESULT CompareItem(const COMPAREITEMSTRUCT& item) const;
    // The text of an entry whose item data is one of our copies; empty for anything else.
    const wchar_t* EntryText(ULONG_PTR itemData) const;

    std::vector<std::unique_ptr<std::wstring>> texts_;
    bool inserting_ = false;

    int dpiX_ = 96, dpiY_ = 96;
    std::unique_ptr<Gdiplus::Bitmap> markerImage_;
    std::unique_ptr<Gdiplus::Bitmap> itemImages_[3];
    int currentIndex_ = -1;
    Gdiplus::Graphics* graphics_ = nullptr;  // of the item being drawn
};
