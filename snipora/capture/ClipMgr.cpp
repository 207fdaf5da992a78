#include "snipora/capture/ClipMgr.h"

#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "framework/GdiScopes.h"
#include "snipora/capture/EllipseClip.h"
#include "snipora/capture/FreeClip.h"
#include "snipora/capture/RectangleClip.h"

namespace {

template <typename T>
void DeleteAndClear(T*& p) {
    delete p;
    p = nullptr;
}

}  // namespace

// DIB image

CDibImage::CDibImage(int width, int height, Gdiplus::PixelFormat format) {
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > (1LL << 28))
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dib_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib_ || !bits)
        return;
    bits_ = static_cast<uint32_t*>(bits);
    width_ = width;
    height_ = height;
    auto* bitmap = new Gdiplus::Bitmap(width, height, width * 4, format, static_cast<BYTE*>(bits));
    if (bitmap->GetLastStatus() != Gdiplus::Ok) {
        delete bitmap;
        return;
    }
    bitmap_ = bitmap;
}

CDibImage::~CDibImage() {
    delete bitmap_;  // before the pixels it draws from
    if (dib_)
        DeleteObject(dib_);
}

// Screenshot

CScreenShotMgr::~CScreenShotMgr() = default;

void CScreenShotMgr::Capture() {
    image_.reset();
    width_ = GetSystemMetrics(SM_CXSCREEN);
    height_ = GetSystemMetrics(SM_CYSCREEN);
    if (width_ <= 0 || height_ <= 0)
        return;
    HWND desktop = GetDesktopWindow();
    WindowDc screen(desktop);
    if (!screen)
        return;
    // The copy lands straight in the pixels GDI+ reads: the screenshot keeps them as its own.
    auto image = std::make_unique<CDibImage>(width_, height_, PixelFormat32bppRGB);
    MemoryDc memory(screen.get());
    if (!image->ok() || !memory)
        return;
    {
        SelectedObject select(memory.get(), image->Dib());
        if (!BitBlt(memory.get(), 0, 0, width_, height_, screen.get(), 0, 0, SRCCOPY))
            return;
    }
    GdiFlush();
    image_ = std::move(image);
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
    const int w = static_cast<int>(screenshot_->GetWidth());
    const int h = static_cast<int>(screenshot_->GetHeight());
    const std::pair<std::unique_ptr<CDibImage>*, Gdiplus::Bitmap**> images[] = {
        {&maskImage_, &mask_}, {&maskedImage_, &masked_}, {&workImage_, &work_}, {&resultImage_, &result_}};
    for (const auto& [image, bitmap] : images) {
        if (*bitmap)
            continue;
        *image = std::make_unique<CDibImage>(w, h, PixelFormat32bppARGB);
        *bitmap = (*image)->Bitmap();
        if (!*bitmap)
            image->reset();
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

void CClipMgr::ClearImage(const CDibImage* image, uint32_t color) {
    if (!image)
        return;
    const PixelView v = image->View();
    std::fill(v.pixels, v.pixels + static_cast<size_t>(v.stride) * v.height, color);
}

void CClipMgr::CopyScreenshotTo(const CDibImage* target) {
    // The screenshot is opaque, so a copy equals clearing the target and drawing it.
    if (target && screenShotMgr_ && screenShotMgr_->Image())
        CopyOpaqueImage(target->View(), screenShotMgr_->Image()->View());
}

void CClipMgr::FillMask() {
    ClearImage(maskImage_.get(), maskColor_);
}

void CClipMgr::DeleteMemoryDc(HDC& dc, HGDIOBJ& previous) {
    if (dc) {
        if (previous)
            SelectObject(dc, previous);
        DeleteDC(dc);
    }
    dc = nullptr;
    previous = nullptr;
}

void CClipMgr::BuildMemoryDc(HDC windowDc, HDC& dc, HGDIOBJ& previous, HBITMAP dib) {
    DeleteMemoryDc(dc, previous);
    if (!dib)
        return;
    dc = CreateCompatibleDC(windowDc);
    if (dc)
        previous = SelectObject(dc, dib);
}

void CClipMgr::BuildOverlay(HDC windowDc) {
    LoadMaskColor();
    if (!windowDc || !screenshot_ || !mask_ || !masked_)
        return;
    FillMask();
    // The screenshot with the (still uniform) mask blended over it.
    CopyScreenshotTo(maskedImage_.get());
    if (maskedImage_)
        BlendColorOver(maskedImage_->View(), maskColor_);
    // The clip window paints from the very pixels of the screenshot and the masked image.
    BuildMemoryDc(windowDc, clearDc_, clearPrevious_, screenShotMgr_->Image()->Dib());
    BuildMemoryDc(windowDc, maskedDc_, maskedPrevious_, maskedImage_ ? maskedImage_->Dib() : nullptr);
}

void CClipMgr::Reset() {
    // The memory DCs go first: they hold the DIB sections of the images released below.
    DeleteMemoryDc(clearDc_, clearPrevious_);
    DeleteMemoryDc(maskedDc_, maskedPrevious_);
    DeleteAndClear(workGraphics_);
    maskImage_.reset();
    workImage_.reset();
    maskedImage_.reset();
    resultImage_.reset();
    mask_ = work_ = masked_ = result_ = nullptr;
    strategy_.reset();
    screenShotMgr_.reset();
    screenshot_ = nullptr;
}

void CClipMgr::SetClipType(ClipShape type) {
    clipType_ = type;
    strategy_.reset();
    switch (type) {
    case ClipShape::Rectangle:
        strategy_ = std::make_unique<CRectangleClip>();
        break;
    case ClipShape::Ellipse:
        strategy_ = std::make_unique<CEllipseClip>();
        break;
    case ClipShape::FreeForm:
        strategy_ = std::make_unique<CFreeClip>();
        break;
    case ClipShape::Edge:
        // The Edge shape plugs in here with its own strategy.
        break;
    }
}

void CClipMgr::Track(int x, int y) {
    if (!strategy_)
        return;
    switch (clipType_) {
    case ClipShape::Rectangle:
        if (workImage_ && maskedImage_)
            CopyOpaqueImage(workImage_->View(), maskedImage_->View());
        strategy_->DrawPreview(work_, screenshot_, x, y);
        break;
    case ClipShape::Ellipse:
    case ClipShape::FreeForm:
        strategy_->OnDrag(mask_, x, y);
        break;
    case ClipShape::Edge:
        CopyScreenshotTo(workImage_.get());
        strategy_->OnDrag(work_, x, y);
        break;
    }
}

void CClipMgr::SetClipRect(const RECT& rect) {
    if (clipType_ != ClipShape::Rectangle) {
        FillMask();
        if (!strategy_)
            return;
        strategy_->ApplyRectToMask(mask_, rect);
        // The work image shows the screenshot under the mask with its new hole.
        CopyScreenshotTo(workImage_.get());
        if (workImage_ && maskImage_)
            BlendOver(workImage_->View(), maskImage_->View());
        return;
    }
    if (!strategy_)
        return;
    ClearImage(resultImage_.get(), kClearPixel);
    strategy_->ApplyRectToResult(result_, screenshot_, rect);
}

void CClipMgr::ComposeClip() {
    if (!resultImage_ || !screenShotMgr_ || !screenShotMgr_->Image())
        return;
    const RECT r = strategy_ ? strategy_->GetClipRect() : RECT{};
    const ClipRect clip{r.left, r.top, r.right, r.bottom};
    const PixelView result = resultImage_->View();
    const PixelView shot = screenShotMgr_->Image()->View();
    ClearImage(resultImage_.get(), kClearPixel);
    switch (clipType_) {
    case ClipShape::Rectangle:
        // An opaque copy of (left, top, width, height): the same pixels drawing it would give.
        CopyOpaque(result, shot, clip);
        break;
    case ClipShape::Ellipse:
    case ClipShape::FreeForm:
        if (maskImage_)
            ComposeMasked(result, shot, maskImage_->View(), clip);
        break;
    case ClipShape::Edge: {
        if (!work_)
            return;
        Gdiplus::Graphics graphics(result_);
        graphics.DrawImage(work_, Gdiplus::Rect(clip.left, clip.top, clip.Width(), clip.Height()), clip.left, clip.top,
                           clip.Width(), clip.Height(), Gdiplus::UnitPixel);
        break;
    }
    }
}
