/*
 * Implements an owner-drawn button that shows a colour and lets the user pick another from a popup
 * palette or the system's colour dialog. A click, F4 or Down leads to OpenPalette, which creates
 * the popup, gives it the mouse capture and runs a message loop until the popup reports an entry
 * number or a cancel. A swatch goes straight to Pick and the last entry goes to the dialog, which
 * ends in Pick too; Pick stores the colour and notifies the parent. The popup never takes the
 * activation, so the loop hands it the keys directly.
 */
#include "controls/ColourButton.h"

#include <commdlg.h>

#include <algorithm>

#include "controls/BufferedDraw.h"
#include "framework/GdiScopes.h"
#include "framework/UniqueHandle.h"

// A colour's index here is also its entry number in the popup, filled row by row, so reordering
// the table moves the swatches.
const COLORREF CColourButton::kPalette[kPaletteSize] = {
    RGB(255, 0, 0),     RGB(255, 128, 0),   RGB(255, 255, 0),   RGB(0, 176, 80),    RGB(0, 0, 255),
    RGB(128, 0, 0),     RGB(153, 102, 51),  RGB(128, 128, 0),   RGB(0, 100, 0),     RGB(0, 0, 128),
    RGB(255, 128, 192), RGB(128, 192, 255), RGB(0, 255, 255),   RGB(255, 0, 255),   RGB(128, 0, 128),
    RGB(0, 0, 0),       RGB(64, 64, 64),    RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 255, 255),
};

namespace {

constexpr wchar_t kPaletteClass[] = L"SnipwerkColourPalette";
// The division expects full rows: the number of colours must be a multiple of the number of
// columns.
constexpr int kRows = CColourButton::kPaletteSize / CColourButton::kPaletteColumns;
// The entry after the colours: the system's colour dialog.
constexpr int kOtherEntry = CColourButton::kPaletteSize;
// Outside the range of real entries; it stands both for "nothing highlighted" and for "closed
// without a choice".
constexpr int kNoEntry = -1;

// Converts a length given for 96 dpi. MulDiv rounds to the nearest integer: 4 becomes 5 at 120
// dpi, and 20 becomes 30 at 144 dpi.
int Scale(int value, int dpi) {
    return MulDiv(value, dpi, 96);
}

bool HighContrastOn() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
    UniqueBrush brush(CreateSolidBrush(colour));
    FillRect(dc, &rect, brush.get());
}

// Draws one-pixel frames inside each other, so a thicker frame grows inwards and never leaves
// `rect`.
void Frame(HDC dc, const RECT& rect, COLORREF colour, int width) {
    UniqueBrush brush(CreateSolidBrush(colour));
    RECT r = rect;
    for (int i = 0; i < width; ++i) {
        FrameRect(dc, &r, brush.get());
        InflateRect(&r, -1, -1);
    }
}

// The palette popup: a grid of swatches and one text entry below them. It lives for one
// OpenPalette call, which runs its message loop; the window only paints and reports hits.
class PalettePopup {
public:
    PalettePopup(HWND button, COLORREF current, const std::wstring& otherCaption)
        : button_(button), current_(current), otherCaption_(otherCaption) {
        WindowDc dc(button);
        dpi_ = dc ? GetDeviceCaps(dc.get(), LOGPIXELSX) : 96;
        cell_ = Scale(20, dpi_);
        gap_ = Scale(4, dpi_);
        margin_ = Scale(6, dpi_);
        otherHeight_ = Scale(24, dpi_);
        hot_ = kNoEntry;
        // The highlight starts on the current colour. When the palette does not hold it, nothing
        // is highlighted and the first arrow key goes to entry 0.
        for (int i = 0; i < CColourButton::kPaletteSize; ++i)
            if (CColourButton::kPalette[i] == current)
                hot_ = i;
    }
    ~PalettePopup() {
        // hwnd_ is already null when the window was destroyed from elsewhere, because WM_NCDESTROY
        // clears it.
        if (hwnd_)
            DestroyWindow(hwnd_);
    }

    int Width() const { return 2 * margin_ + CColourButton::kPaletteColumns * cell_ + (CColourButton::kPaletteColumns - 1) * gap_; }
    // There is one gap per row, not one fewer as in the width: the last gap separates the swatches
    // from the text entry.
    int Height() const { return 2 * margin_ + kRows * cell_ + kRows * gap_ + otherHeight_; }

    bool Create() {
        static const ATOM atom = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.style = CS_DROPSHADOW;
            wc.lpfnWndProc = StaticProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = kPaletteClass;
            return RegisterClassExW(&wc);
        }();
        if (!atom && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return false;
        RECT button{};
        GetWindowRect(button_, &button);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoW(MonitorFromWindow(button_, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& work = monitor.rcWork;
        // The right limit is applied before the left one, so the left edge stays visible on a
        // narrow work area. A button at 1900 with a popup 130 wide and a work area ending at 1920
        // gives 1790.
        int x = std::min<int>(button.left, work.right - Width());
        x = std::max<int>(x, work.left);
        int y = button.bottom;
        if (y + Height() > work.bottom)
            y = std::max<int>(work.top, button.top - Height());  // no room below: above the button
        // The extra 2 pixels make up for the one-pixel border on each side, so the client area is
        // exactly Width() by Height(). `this` travels to StaticProc in the creation parameters.
        hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPaletteClass, L"", WS_POPUP | WS_BORDER, x, y,
                                Width() + 2, Height() + 2, GetAncestor(button_, GA_ROOT), nullptr,
                                GetModuleHandleW(nullptr), this);
        return hwnd_ != nullptr;
    }

    HWND hwnd() const { return hwnd_; }
    bool Done() const { return done_; }
    int Result() const { return result_; }

    // Only records the outcome; the loop in OpenPalette ends when it next checks Done(). A later
    // call overwrites an earlier result.
    void Finish(int result) {
        result_ = result;
        done_ = true;
    }

    // Keys reach the palette from the loop, whichever window has the focus.
    void OnKey(UINT key) {
        switch (key) {
        case VK_ESCAPE:
            Finish(kNoEntry);
            break;
        case VK_RETURN:
        case VK_SPACE:
            if (hot_ != kNoEntry)
                Finish(hot_);
            break;
        case VK_LEFT:
            // Left and Right run through the swatches in index order, so they pass from one row to
            // the next, and stop at the first and last swatch.
            Move(hot_ == kNoEntry ? 0 : hot_ == kOtherEntry ? kOtherEntry : std::max(0, hot_ - 1));
            break;
        case VK_RIGHT:
            Move(hot_ == kNoEntry ? 0 : hot_ == kOtherEntry ? kOtherEntry : std::min(kOtherEntry - 1, hot_ + 1));
            break;
        case VK_UP:
            // From the text entry Up goes to the first swatch of the last row: with 20 colours in
            // 5 columns, 20 - 5 = 15. In the top row it stays put.
            Move(hot_ == kNoEntry       ? 0
                 : hot_ == kOtherEntry  ? kOtherEntry - CColourButton::kPaletteColumns
                 : hot_ >= CColourButton::kPaletteColumns ? hot_ - CColourButton::kPaletteColumns
                                                          : hot_);
            break;
        case VK_DOWN:
            // With 20 colours in 5 columns, 12 moves to 17, while 17 + 5 = 22 is past the swatches
            // and moves to the text entry.
            Move(hot_ == kNoEntry                                                  ? 0
                 : hot_ == kOtherEntry                                             ? kOtherEntry
                 : hot_ + CColourButton::kPaletteColumns < CColourButton::kPaletteSize ? hot_ + CColourButton::kPaletteColumns
                                                                                  : kOtherEntry);
            break;
        default:
            break;
        }
    }

private:
    // In client coordinates. At 96 dpi with 5 columns, entry 7 is row 1, column 2: left 6 + 2 * 24
    // = 54, top 6 + 24 = 30, and 20 pixels each way.
    RECT EntryRect(int entry) const {
        if (entry == kOtherEntry) {
            const int top = margin_ + kRows * (cell_ + gap_);
            return RECT{margin_, top, Width() - margin_, top + otherHeight_};
        }
        const int row = entry / CColourButton::kPaletteColumns;
        const int column = entry % CColourButton::kPaletteColumns;
        const int left = margin_ + column * (cell_ + gap_);
        const int top = margin_ + row * (cell_ + gap_);
        return RECT{left, top, left + cell_, top + cell_};
    }

    int HitTest(POINT point) const {
        for (int entry = 0; entry <= kOtherEntry; ++entry) {
            RECT rect = EntryRect(entry);
            // Each entry takes half of the gap around it, so the highlight does not stall between
            // swatches. At 96 dpi a 20-pixel cell answers for 24 pixels and meets its neighbour.
            InflateRect(&rect, gap_ / 2, gap_ / 2);
            if (PtInRect(&rect, point))
                return entry;
        }
        return kNoEntry;
    }

    // The check spares a repaint for every mouse movement within the same entry.
    void Move(int entry) {
        if (entry == hot_)
            return;
        hot_ = entry;
        InvalidateRect(hwnd_, nullptr, FALSE);
    }

    void Paint() {
        PaintDc paint(hwnd_);
        RECT client{};
        GetClientRect(hwnd_, &client);
        MemoryDc memory(paint.get());
        UniqueBitmap bitmap(CreateCompatibleBitmap(paint.get(), client.right, client.bottom));
        if (!memory || !bitmap)
            return;
        SelectedObject selected(memory.get(), bitmap.get());
        HDC dc = memory.get();
        const bool contrast = HighContrastOn();
        FillSolid(dc, client, GetSysColor(contrast ? COLOR_WINDOW : COLOR_MENU));
        const COLORREF outline = GetSysColor(contrast ? COLOR_WINDOWTEXT : COLOR_3DSHADOW);
        for (int entry = 0; entry < CColourButton::kPaletteSize; ++entry) {
            RECT rect = EntryRect(entry);
            FillSolid(dc, rect, CColourButton::kPalette[entry]);
            Frame(dc, rect, outline, 1);
            // The current colour is marked inside the swatch and the highlighted entry outside it,
            // so both marks can show on one swatch.
            if (CColourButton::kPalette[entry] == current_) {
                RECT inner = rect;
                InflateRect(&inner, -1, -1);
                Frame(dc, inner, GetSysColor(COLOR_WINDOW), 1);
            }
            if (entry == hot_) {
                RECT around = rect;
                // The highlight stays within this swatch's half of the gap; otherwise the swatches
                // drawn later would paint over it.
                InflateRect(&around, gap_ / 2, gap_ / 2);
                Frame(dc, around, GetSysColor(COLOR_HIGHLIGHT), 2);
            }
        }
        RECT other = EntryRect(kOtherEntry);
        const bool hot = hot_ == kOtherEntry;
        if (hot)
            FillSolid(dc, other, GetSysColor(COLOR_HIGHLIGHT));
        Frame(dc, other, outline, 1);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : contrast ? COLOR_WINDOWTEXT : COLOR_MENUTEXT));
        // The font belongs to the button and is only borrowed here, so it must not be deleted.
        SelectedObject font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(button_, WM_GETFONT, 0, 0)));
        DrawTextW(dc, otherCaption_.c_str(), -1, &other, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        BitBlt(paint.get(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    }

    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
        switch (msg) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            // Claims the background as erased; Paint covers the whole client area, and erasing
            // first would flicker.
            return 1;
        case WM_MOUSEACTIVATE:
            // A click must not activate the popup, so the window that was active before stays
            // active.
            return MA_NOACTIVATE;
        case WM_MOUSEMOVE: {
            // Under the capture the mouse can be left of or above the popup. The cast to short
            // keeps the sign: 0xFFF6 is -10, not 65526.
            const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            const int entry = HitTest(point);
            // Off every entry the last highlight stays, so the keyboard can go on from there.
            if (entry != kNoEntry)
                Move(entry);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            // With the capture every click comes here: one outside the palette closes it.
            const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            RECT client{};
            GetClientRect(hwnd_, &client);
            // A press inside does nothing yet; the choice is made on release, by the entry then
            // under the mouse.
            if (!PtInRect(&client, point))
                Finish(kNoEntry);
            return 0;
        }
        case WM_LBUTTONUP: {
            const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            const int entry = HitTest(point);
            if (entry != kNoEntry)
                Finish(entry);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // lParam names the window that gains the capture. Losing it cancels, since clicks
            // outside would no longer arrive here.
            if (reinterpret_cast<HWND>(lParam) != hwnd_)
                Finish(kNoEntry);
            return 0;
        default:
            return DefWindowProcW(hwnd_, msg, wParam, lParam);
        }
    }

    static LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // The object is tied to the window here, early enough for the remaining creation messages.
        // Messages that come before find no object and get the default handling.
        if (msg == WM_NCCREATE) {
            auto* self = static_cast<PalettePopup*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            self->hwnd_ = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<PalettePopup*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Cutting the link on the last message keeps the object from being used through a dead
        // window and its destructor from destroying the window twice.
        if (!self || msg == WM_NCDESTROY) {
            if (self) {
                SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                self->hwnd_ = nullptr;
            }
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
        // A C++ exception must not travel through the system code that called the window
        // procedure; it closes the palette as a cancel instead.
        try {
            return self->Handle(msg, wParam, lParam);
        } catch (...) {
            self->Finish(kNoEntry);
            return 0;
        }
    }

    HWND button_;
    HWND hwnd_ = nullptr;
    COLORREF current_;
    std::wstring otherCaption_;
    int dpi_ = 96, cell_ = 20, gap_ = 4, margin_ = 6, otherHeight_ = 24;
    // A swatch index, kOtherEntry for the text entry, or kNoEntry. It is separate from current_,
    // which stays fixed while the palette is open.
    int hot_ = kNoEntry;
    bool done_ = false;
    int result_ = kNoEntry;
};

}  // namespace

bool CColourButton::AttachButton(HWND button) {
    if (!Attach(button))
        return false;
    const LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
    // Button types are numbers in the low bits, not flags, so the old one must be masked out
    // first: type 7 combined with 0xB would give 0xF, another type.
    if ((style & BS_TYPEMASK) != BS_OWNERDRAW)
        SetWindowLongPtrW(button, GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
    return true;
}

void CColourButton::SetColour(COLORREF colour) {
    // Drops the high byte, so that the plain comparison with the palette's RGB values can match.
    colour_ = colour & 0xFFFFFF;
    if (hwnd())
        InvalidateRect(hwnd(), nullptr, FALSE);
}

// For choices by the user: unlike SetColour it tells the parent. The message is sent, not posted,
// so the parent's handler runs before this returns and already finds the new colour stored.
void CColourButton::Pick(COLORREF colour) {
    SetColour(colour);
    if (HWND parent = GetParent(hwnd()))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd()), kNotifyChanged),
                     reinterpret_cast<LPARAM>(hwnd()));
}

// Blocks in its own message loop until the palette closes. True only when a colour was picked,
// here or in the dialog.
bool CColourButton::OpenPalette() {
    // The loop dispatches messages to other windows as well, so a second request can arrive while
    // the palette is open; it is refused.
    if (paletteOpen_ || !hwnd() || !IsWindowEnabled(hwnd()))
        return false;
    paletteOpen_ = true;
    int result = kNoEntry;
    {
        // The inner block destroys the popup before the parent is notified or the colour dialog
        // opens.
        PalettePopup palette(hwnd(), colour_, otherCaption_);
        if (palette.Create()) {
            // Shown without activation. The capture then brings the mouse messages to the popup,
            // including clicks elsewhere in this program's windows.
            ShowWindow(palette.hwnd(), SW_SHOWNA);
            UpdateWindow(palette.hwnd());
            SetCapture(palette.hwnd());
            MSG msg;
            while (!palette.Done()) {
                const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
                if (got == 0) {
                    PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
                    break;
                }
                if (got == -1)
                    break;
                if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
                    // Taken whatever window the key was meant for, and not dispatched, so the
                    // focused control does not act on it as well.
                    palette.OnKey(static_cast<UINT>(msg.wParam));
                    continue;
                }
                if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR || msg.message == WM_KEYUP)
                    continue;
                DispatchMessageW(&msg);
                if (!palette.Done() && (!palette.hwnd() || GetCapture() != palette.hwnd()))
                    palette.Finish(kNoEntry);  // the capture went elsewhere (another window took it)
            }
            // Must be read before the capture is released: the release sends WM_CAPTURECHANGED,
            // whose handler would replace the choice with kNoEntry.
            result = palette.Result();
            if (GetCapture() == palette.hwnd())
                ReleaseCapture();
        }
    }
    // Reset before Pick, so the repaint it asks for draws the button raised and a handler in the
    // parent may open the palette again.
    paletteOpen_ = false;
    if (result >= 0 && result < kPaletteSize) {
        Pick(kPalette[result]);
        return true;
    }
    if (result == kOtherEntry)
        return ChooseOther();
    return false;
}

bool CColourButton::ChooseOther() {
    // The dialog's sixteen custom colours are kept for the process, as the system's own
    // colour choosers keep them.
    static COLORREF custom[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof(choose);
    // The top-level window is the owner, so the whole window is disabled while the dialog is open,
    // not just the button.
    choose.hwndOwner = GetAncestor(hwnd(), GA_ROOT);
    choose.rgbResult = colour_;
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    if (!ChooseColorW(&choose))
        return false;
    Pick(choose.rgbResult & 0xFFFFFF);
    return true;
}

// Handles messages that Windows sends to the button's parent and that are passed back here. An
// empty result means "not handled".
std::optional<LRESULT> CColourButton::OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DRAWITEM) {
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        OpenPalette();
        return 0;
    }
    return std::nullopt;
}

LRESULT CColourButton::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // lParam is null when the dialog asks in general, and points to the message when it asks about
    // a particular key.
    case WM_GETDLGCODE:
        // F4 and Down open the palette instead of moving the dialog's focus.
        if (lParam) {
            const MSG* key = reinterpret_cast<const MSG*>(lParam);
            if (key->message == WM_KEYDOWN && (key->wParam == VK_F4 || key->wParam == VK_DOWN))
                return DefaultHandler(msg, wParam, lParam) | DLGC_WANTMESSAGE;
        }
        break;
    case WM_KEYDOWN:
        if (wParam == VK_F4 || wParam == VK_DOWN) {
            OpenPalette();
            return 0;
        }
        break;
    case WM_SYSKEYDOWN:
        // Alt+Down opens the palette too; other Alt combinations, Alt+F4 among them, keep their
        // usual meaning.
        if (wParam == VK_DOWN) {
            OpenPalette();
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    default:
        break;
    }
    return DefaultHandler(msg, wParam, lParam);
}

void CColourButton::DrawItem(const DRAWITEMSTRUCT& item) {
    controls::DrawItemBuffered(item, [&](HDC dc, int width, int height) {
        const int dpi = GetDeviceCaps(item.hDC, LOGPIXELSX);
        // The system's pressed state ends with the click, so the open palette keeps the button
        // looking pressed.
        const bool pressed = (item.itemState & ODS_SELECTED) || paletteOpen_;
        const bool disabled = (item.itemState & ODS_DISABLED) != 0;

        RECT rect{0, 0, width, height};
        FillSolid(dc, rect, GetSysColor(COLOR_BTNFACE));
        DrawEdge(dc, &rect, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);

        // The arrow at the right, the swatch in the rest.
        const int inset = Scale(4, dpi);
        const int arrowWidth = Scale(12, dpi);
        // At 96 dpi a 48 by 24 button gets a swatch from (4, 4) to (32, 20) and an arrow centred
        // at x = 38 with the corners (34, 10), (42, 10) and (38, 15).
        RECT swatch{inset, inset, width - inset - arrowWidth, height - inset};
        if (pressed)
            OffsetRect(&swatch, 1, 1);
        const COLORREF text = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
        // On a very small button nothing is left for the swatch; it is then omitted and the arrow
        // still drawn.
        if (swatch.right > swatch.left && swatch.bottom > swatch.top) {
            FillSolid(dc, swatch, disabled ? GetSysColor(COLOR_BTNFACE) : colour_);
            Frame(dc, swatch, text, 1);
        }
        const int centreX = width - inset - arrowWidth / 2 + (pressed ? 1 : 0);
        const int centreY = height / 2 + (pressed ? 1 : 0);
        const int half = std::max(2, Scale(4, dpi));
        const POINT arrow[3] = {{centreX - half, centreY - half / 2}, {centreX + half, centreY - half / 2},
                                {centreX, centreY + half / 2 + 1}};
        // Declared before the selection, so it is destroyed after it: GDI must not delete a brush
        // that is still selected.
        UniqueBrush arrowBrush(CreateSolidBrush(text));
        SelectedObject brush(dc, arrowBrush.get());
        SelectedObject pen(dc, GetStockObject(NULL_PEN));
        Polygon(dc, arrow, 3);

        if (item.itemState & ODS_FOCUS) {
            RECT focus{0, 0, width, height};
            InflateRect(&focus, -Scale(2, dpi), -Scale(2, dpi));
            DrawFocusRect(dc, &focus);
        }
    });
}
