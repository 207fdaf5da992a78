/*
 * Keeps the texts behind a combo box that stores no strings itself, and paints its entries.
 * InsertEntry gives the control the address of a private copy as item data; HandleMessage refuses
 * such data from other senders and frees a copy once its entry is gone. EntryText turns item data
 * back into text for DrawItem and CompareItem, which run on messages reflected by the parent. The
 * selection cached in OnReflectedMessage decides which entry of the open list gets the marker.
 */
#include "controls/ImageComboBox.h"

#include <cwchar>

#include "framework/GdiScopes.h"
#include "framework/GdiplusSession.h"
#include "controls/PngResource.h"

namespace {

// The values for 96 dpi, in force until a constructor runs; at 144 dpi it stores 3, 48, 42 and 27.
CImageComboBox::Metrics g_metrics{2, 32, 28, 18};

// The marker column of the open list is this wide; the marker is centred in it.
constexpr int kMarkerColumn = 40;
// The strip left of a highlighted entry that keeps the face colour (marker column and icon).
constexpr int kStripExtra = 10;
constexpr int kTextGap = 7;

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
    // ExtTextOut with ETO_OPAQUE fills with the background colour without a brush.
    const COLORREF previous = SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    // DrawItem sets the background colour for its text before filling, so that colour has to
    // survive the fill.
    SetBkColor(dc, previous);
}

}  // namespace

CImageComboBox::CImageComboBox() {
    const ScreenDpi dpi = ScreenDpi::Read();
    dpiX_ = dpi.x;
    dpiY_ = dpi.y;
    g_metrics = Metrics{MulDiv(2, dpiX_, 96), MulDiv(32, dpiX_, 96), MulDiv(28, dpiY_, 96), MulDiv(18, dpiX_, 96)};
}

// An image that fails to load leaves a null pointer, and DrawItem then skips that marker or icon.
void CImageComboBox::LoadImages(UINT markerImage, const UINT (&entryImages)[3]) {
    markerImage_ = pngres::Load(markerImage);
    for (int i = 0; i < 3; ++i)
        itemImages_[i] = pngres::Load(entryImages[i]);
}

// Defined here because deleting the bitmaps needs the complete Gdiplus::Bitmap type, which the
// header only forward-declares.
CImageComboBox::~CImageComboBox() = default;

const CImageComboBox::Metrics& CImageComboBox::SharedMetrics() {
    return g_metrics;
}

int CImageComboBox::InsertEntry(int index, const wchar_t* text) {
    if (!hwnd())
        return CB_ERR;
    // Each string has its own heap object because the control keeps the address of its characters.
    // Stored directly in the vector, a short string would move with its inline buffer when the
    // vector grows.
    auto copy = std::make_unique<std::wstring>(text ? text : L"");
    inserting_ = true;
    const int result = static_cast<int>(
        SendMessageW(hwnd(), CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(copy->c_str())));
    inserting_ = false;
    // Both CB_ERR and CB_ERRSPACE are negative; the copy is then freed on return, as no entry
    // refers to it.
    if (result >= 0)
        texts_.push_back(std::move(copy));
    return result;
}

// Compares addresses only and never reads through itemData. texts_ is in order of insertion, not
// of the list, so a list index can't be used to look up a text.
const wchar_t* CImageComboBox::EntryText(ULONG_PTR itemData) const {
    for (const auto& text : texts_) {
        if (reinterpret_cast<ULONG_PTR>(text->c_str()) == itemData)
            return text->c_str();
    }
    return L"";
}

LRESULT CImageComboBox::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_SETITEMDATA:
        if (!inserting_)
            return CB_ERR;
        break;
    case CB_RESETCONTENT: {
        // The control drops its entries first, so none of them is left pointing to a freed text.
        const LRESULT result = DefaultHandler(msg, wParam, lParam);
        texts_.clear();
        return result;
    }
    case CB_DELETESTRING: {
        // Has to be read before the deletion: afterwards the same index means the next entry, or
        // none.
        const ULONG_PTR data = static_cast<ULONG_PTR>(SendMessageW(hwnd(), CB_GETITEMDATA, wParam, 0));
        const LRESULT result = DefaultHandler(msg, wParam, lParam);
        if (result != CB_ERR) {
            for (auto it = texts_.begin(); it != texts_.end(); ++it) {
                if (reinterpret_cast<ULONG_PTR>((*it)->c_str()) == data) {
                    texts_.erase(it);
                    break;
                }
            }
        }
        return result;
    }
    default:
        break;
    }
    return DefaultHandler(msg, wParam, lParam);
}

std::optional<LRESULT> CImageComboBox::OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        // CB_SETCURSEL sends no CBN_SELCHANGE, so a selection made by code is picked up here when
        // the list drops down.
        if (HIWORD(wParam) == CBN_SELCHANGE || HIWORD(wParam) == CBN_DROPDOWN)
            currentIndex_ = static_cast<int>(SendMessageW(hwnd(), CB_GETCURSEL, 0, 0));
        return std::nullopt;  // the dialog acts on the notification too
    case WM_DRAWITEM:
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMPAREITEM:
        return CompareItem(*reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam));
    default:
        return std::nullopt;
    }
}

// Case-sensitive comparison by character code, not by locale. Item data that is not one of our
// copies counts as an empty text and sorts first.
LRESULT CImageComboBox::CompareItem(const COMPAREITEMSTRUCT& item) const {
    const int order = std::wcscmp(EntryText(item.itemData1), EntryText(item.itemData2));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void CImageComboBox::DrawItem(const DRAWITEMSTRUCT& item) {
    if (item.itemID == static_cast<UINT>(-1))
        return;
    HDC dc = item.hDC;
    Gdiplus::Graphics graphics(dc);
    graphics_ = &graphics;
    const COLORREF textColour = GetTextColor(dc);
    const COLORREF backColour = GetBkColor(dc);

    // The field can be repainted while the list is open, so the dropped state alone does not tell
    // the two apart.
    const bool inList = SendMessageW(hwnd(), CB_GETDROPPEDSTATE, 0, 0) && !(item.itemState & ODS_COMBOBOXEDIT);
    RECT itemRect = item.rcItem;
    if (inList)
        itemRect.left += kListIconX;
    RECT textRect = itemRect;
    textRect.left += g_metrics.iconWidth + kTextGap;

    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (item.itemState & ODS_SELECTED) {
        // The strip goes first, as the highlight paints over it from itemRect.left. In the list at
        // 96 dpi the strip covers 0 to 42 and the highlight starts at 36.
        RECT strip = item.rcItem;
        strip.right = strip.left + g_metrics.iconWidth + kStripExtra;
        Fill(dc, strip, face);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        Fill(dc, itemRect, GetSysColor(COLOR_HIGHLIGHT));
    } else {
        SetTextColor(dc, textColour);
        SetBkColor(dc, face);
        // The whole line, marker column included, so a marker or strip drawn before is gone.
        Fill(dc, item.rcItem, face);
    }

    const int top = item.rcItem.top;
    if (inList && static_cast<int>(item.itemID) == currentIndex_ && markerImage_) {
        const int x = (kMarkerColumn - g_metrics.markerSize) / 2;
        // At 96 dpi the marker starts at x = (40 - 18) / 2 = 11 and y = top + 2 + (28 - 18) / 2 =
        // top + 7, level with the middle of the icon.
        const int y = top + g_metrics.margin + (g_metrics.iconHeight - g_metrics.markerSize) / 2;
        pngres::Draw(graphics, *markerImage_, RECT{x, y, x + g_metrics.markerSize, y + g_metrics.markerSize});
    }
    // Icons go by position in the list, not by text; an entry past the third is drawn without one.
    if (item.itemID < 3 && itemImages_[item.itemID]) {
        const int x = inList ? kListIconX : kFieldIconX;
        const int y = top + g_metrics.margin;
        pngres::Draw(graphics, *itemImages_[item.itemID],
                     RECT{x, y, x + g_metrics.iconWidth, y + g_metrics.iconHeight});
    }

    DrawTextW(dc, EntryText(item.itemData), -1, &textRect, DT_VCENTER | DT_SINGLELINE);

    // The DC belongs to the control, which expects it back with the colours it came with.
    SetTextColor(dc, textColour);
    SetBkColor(dc, backColour);
    graphics_ = nullptr;
}
