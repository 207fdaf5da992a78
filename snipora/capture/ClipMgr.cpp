#include "snipora/capture/ClipMgr.h"

#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "framework/GdiScopes.h"
#include "framework/LockedBits.h"
#include "snipora/capture/EllipseClip.h"
#include "snipora/capture/FreeClip.h"
#include "snipora/capture/RectangleClip.h"

namespace {

template <typename T>
void DeleteAndClear(T*& p) {
    delete p;
    p = nullptr;
}

// Copies a whole 32-bit image into a DC at (0, 0). The images drawn this way are opaque (the
// screenshot and the masked screenshot), so this equals drawing them with GDI+ over a cleared
// surface, without GDI+'s per-call cost on a full screen.
void CopyImageToDc(Gdiplus::Bitmap* image, HDC dc, Gdiplus::PixelFormat format) {
    LockedBits bits(image, Gdiplus::ImageLockModeRead, format);
    if (!bits)
        return;
    const PixelView& v = bits.view();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = v.stride;
    info.bmiHeader.biHeight = -v.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(v.width), static_cast<DWORD>(v.height), 0, 0, 0,
                      static_cast<UINT>(v.height), v.pixels, &info, DIB_RGB_COLORS);
}

}  // namespace

// Screenshot

CScreenShotMgr::~CScreenShotMgr() {
    delete screenshot_;
}

void CScreenShotMgr::Capture() {
    DeleteAndClear(screenshot_);
    width_ = GetSystemMetrics(SM_CXSCREEN);
    height_ = GetSystemMetrics(SM_CYSCREEN);
    if (width_ <= 0 || height_ <= 0)
        return;
    HWND desktop = GetDesktopWindow();
    WindowDc screen(desktop);
    if (!screen)
        return;
    // A 32-bit top-down DIB section as the copy's target: its pixels can be handed to GDI+
    // without another read through GDI.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* dibBits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &dibBits, nullptr, 0));
    MemoryDc memory(screen.get());
    if (!bitmap || !memory || !dibBits)
        return;
    {
        SelectedObject select(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, width_, height_, screen.get(), 0, 0, SRCCOPY);
    }
    GdiFlush();
    // The GDI+ bitmap keeps its own copy of the pixels.
    auto copy = std::make_unique<Gdiplus::Bitmap>(width_, height_, PixelFormat32bppRGB);
    if (copy->GetLastStatus() != Gdiplus::Ok)
        return;
    {
        LockedBits target(copy.get(), Gdiplus::ImageLockModeWrite, PixelFormat32bppRGB);
        if (!target)
            return;
        const auto* from = static_cast<const uint32_t*>(dibBits);
        for (int y = 0; y < height_; ++y) {
            const uint32_t* row = from + static_cast<size_t>(y) * width_;
            std::copy(row, row + width_, &target.view().at(0, y));
        }
    }
    screenshot_ = copy.release();
}

// Clip manager

CClipMgr::~CClipMgr() {
    Reset();
}

uint32_t& CClipMgr::RememberedMaskAlpha() {
    static uint32_t alpha = 0xA0000000;
    return alpha;
}

int CClipMgr::Width() const {
    return screenshot_ ? static_cast<int>(screenshot_->GetWidth()) : 0;
}

int CClipMgr::Height() const {
    return screenshot_ ? static_cast<int>(screenshot_->GetHeight()) : 0;
}

bool CClipMgr::Prepare() {
    if (!screenShotMgr_)
        screenShotMgr_ = std::make_unique<CScreenShotMgr>();
    screenShotMgr_->Capture();
    screenshot_ = screenShotMgr_->Screenshot();
    if (!screenshot_)
        return false;
    const INT w = static_cast<INT>(screenshot_->GetWidth());
    const INT h = static_cast<INT>(screenshot_->GetHeight());
    for (Gdiplus::Bitmap** image : {&mask_, &masked_, &work_, &result_}) {
        if (!*image)
            *image = new Gdiplus::Bitmap(w, h, PixelFormat32bppARGB);
    }
    if (!workGraphics_)
        workGraphics_ = new Gdiplus::Graphics(work_);
    return true;
}

void CClipMgr::LoadMaskColor() {
    CRegistryMgr registry;
    MaskColorInput in;
    in.colorKeyExists = registry.KeyExists(regnames::kColor);
    if (in.colorKeyExists) {
        DWORD value = 0;
        if (registry.GetDWORD(regnames::kColor, regnames::kMaskAlpha, value))
            in.maskAlpha = value;
        if (registry.GetDWORD(regnames::kColor, regnames::kMask, value))
            in.mask = value;
    }
    maskColor_ = ComputeMaskColor(in, RememberedMaskAlpha());
}

void CClipMgr::ClearImage(Gdiplus::Bitmap* image, Gdiplus::ARGB color) {
    LockedBits bits(image, Gdiplus::ImageLockModeWrite);
    if (!bits)
        return;
    const PixelView& v = bits.view();
    for (int y = 0; y < v.height; ++y) {
        uint32_t* row = &v.at(0, y);
        std::fill(row, row + v.width, color);
    }
}

void CClipMgr::CopyImage(Gdiplus::Bitmap* target, Gdiplus::Bitmap* source, Gdiplus::PixelFormat sourceFormat) {
    // Both images are opaque where it matters (the screenshot, the masked screen), so a copy
    // equals clearing the target and drawing the source over it.
    LockedBits to(target, Gdiplus::ImageLockModeWrite);
    LockedBits from(source, Gdiplus::ImageLockModeRead, sourceFormat);
    if (to && from)
        CopyOpaqueImage(to.view(), from.view());
}

void CClipMgr::FillMask() {
    ClearImage(mask_, maskColor_);
}

void CClipMgr::DeleteMemoryDc(HDC& dc, HBITMAP& bitmap, HGDIOBJ& previous) {
    if (dc) {
        if (previous)
            SelectObject(dc, previous);
        DeleteDC(dc);
    }
    if (bitmap)
        DeleteObject(bitmap);
    dc = nullptr;
    bitmap = nullptr;
    previous = nullptr;
}

void CClipMgr::BuildMemoryDc(HDC windowDc, HDC& dc, HBITMAP& bitmap, HGDIOBJ& previous, Gdiplus::Bitmap* source,
                             Gdiplus::PixelFormat format) {
    DeleteMemoryDc(dc, bitmap, previous);
    if (!screenshot_)
        return;
    dc = CreateCompatibleDC(windowDc);
    bitmap = CreateCompatibleBitmap(windowDc, Width(), Height());
    if (!dc || !bitmap)
        return;
    previous = SelectObject(dc, bitmap);
    CopyImageToDc(source, dc, format);
}

void CClipMgr::BuildOverlay(HDC windowDc) {
    LoadMaskColor();
    if (!windowDc || !screenshot_ || !mask_ || !masked_)
        return;
    FillMask();
    {
        // The screenshot with the (still uniform) mask blended over it.
        LockedBits masked(masked_, Gdiplus::ImageLockModeWrite);
        LockedBits shot(screenshot_, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB);
        if (masked && shot) {
            CopyOpaqueImage(masked.view(), shot.view());
            BlendColorOver(masked.view(), maskColor_);
        }
    }
    BuildMemoryDc(windowDc, clearDc_, clearBitmap_, clearPrevious_, screenshot_, PixelFormat32bppRGB);
    BuildMemoryDc(windowDc, maskedDc_, maskedBitmap_, maskedPrevious_, masked_, PixelFormat32bppARGB);
}

void CClipMgr::Reset() {
    DeleteAndClear(workGraphics_);
    DeleteAndClear(mask_);
    DeleteAndClear(work_);
    DeleteAndClear(masked_);
    DeleteAndClear(result_);
    strategy_.reset();
    screenShotMgr_.reset();
    screenshot_ = nullptr;
    DeleteMemoryDc(clearDc_, clearBitmap_, clearPrevious_);
    DeleteMemoryDc(maskedDc_, maskedBitmap_, maskedPrevious_);
}

void CClipMgr::SetClipType(int type) {
    clipType_ = type;
    strategy_.reset();
    switch (type) {
    case 0:
        strategy_ = std::make_unique<CRectangleClip>();
        break;
    case 1:
        strategy_ = std::make_unique<CEllipseClip>();
        break;
    case 2:
        strategy_ = std::make_unique<CFreeClip>();
        break;
    default:
        // The Edge shape plugs in here with its own strategy.
        break;
    }
}

void CClipMgr::Track(int x, int y) {
    if (!strategy_)
        return;
    switch (clipType_) {
    case 0:
        CopyImage(work_, masked_, PixelFormat32bppARGB);
        strategy_->DrawPreview(work_, screenshot_, x, y);
        break;
    case 1:
    case 2:
        strategy_->OnDrag(mask_, x, y);
        break;
    default:
        CopyImage(work_, screenshot_, PixelFormat32bppRGB);
        strategy_->OnDrag(work_, x, y);
        break;
    }
}

void CClipMgr::SetClipRect(const RECT& rect) {
    if (clipType_ != 0) {
        FillMask();
        if (!strategy_)
            return;
        strategy_->ApplyRectToMask(mask_, rect);
        // The work image shows the screenshot under the mask with its new hole.
        CopyImage(work_, screenshot_, PixelFormat32bppRGB);
        LockedBits work(work_, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite);
        LockedBits mask(mask_, Gdiplus::ImageLockModeRead);
        if (work && mask)
            BlendOver(work.view(), mask.view());
        return;
    }
    if (!strategy_)
        return;
    ClearImage(result_, kClearPixel);
    strategy_->ApplyRectToResult(result_, screenshot_, rect);
}

void CClipMgr::ComposeClip() {
    if (!result_ || !screenshot_)
        return;
    const RECT r = strategy_ ? strategy_->GetClipRect() : RECT{};
    const ClipRect clip{r.left, r.top, r.right, r.bottom};
    ClearImage(result_, kClearPixel);
    switch (clipType_) {
    case 0: {
        // An opaque copy of (left, top, width, height): the same pixels drawing it would give.
        LockedBits result(result_, Gdiplus::ImageLockModeWrite | Gdiplus::ImageLockModeRead);
        LockedBits shot(screenshot_, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB);
        if (result && shot)
            CopyOpaque(result.view(), shot.view(), clip);
        break;
    }
    case 1:
    case 2: {
        LockedBits result(result_, Gdiplus::ImageLockModeWrite | Gdiplus::ImageLockModeRead);
        LockedBits shot(screenshot_, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB);
        LockedBits mask(mask_, Gdiplus::ImageLockModeRead);
        if (result && shot && mask)
            ComposeMasked(result.view(), shot.view(), mask.view(), clip);
        break;
    }
    default: {
        if (!work_)
            return;
        Gdiplus::Graphics graphics(result_);
        graphics.DrawImage(work_, Gdiplus::Rect(clip.left, clip.top, clip.Width(), clip.Height()), clip.left, clip.top,
                           clip.Width(), clip.Height(), Gdiplus::UnitPixel);
        break;
    }
    }
}
