#pragma once
#include <windows.h>

#include <memory>

#include "base/ClipShape.h"
#include "framework/GdiplusSession.h"
#include "snipora/capture/AbstractClipMgr.h"
#include "base/ClipGeometry.h"

// A 32-bit top-down DIB section and a GDI+ bitmap over the same pixels: GDI paints it, GDI+
// draws on it, and whole-image work reads and writes the pixels directly, with no copies.
class CDibImage {
public:
    CDibImage(int width, int height, Gdiplus::PixelFormat format);
    ~CDibImage();
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;

    bool ok() const { return bitmap_ != nullptr; }
    HBITMAP Dib() const { return dib_; }
    Gdiplus::Bitmap* Bitmap() const { return bitmap_; }
    PixelView View() const { return PixelView{bits_, width_, height_, width_}; }

private:
    HBITMAP dib_ = nullptr;
    uint32_t* bits_ = nullptr;
    Gdiplus::Bitmap* bitmap_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Copy of the primary screen, taken once per clip. Its fourth byte is undefined: the copy is
// opaque (32-bit RGB).
class CScreenShotMgr {
public:
    virtual ~CScreenShotMgr();
    void Capture();
    Gdiplus::Bitmap* Screenshot() const { return image_ ? image_->Bitmap() : nullptr; }
    const CDibImage* Image() const { return image_.get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    std::unique_ptr<CDibImage> image_;
    int width_ = 0;
    int height_ = 0;
};

// The clip manager: the frozen screen, the mask over it, the work and result images and the
// current shape. One per process; the clip window and the editor borrow it.
class CClipMgr {
public:
    CClipMgr() = default;
    virtual ~CClipMgr();
    CClipMgr(const CClipMgr&) = delete;
    CClipMgr& operator=(const CClipMgr&) = delete;

    // Captures the screen and creates the work bitmaps. False when no screenshot was made.
    bool Prepare();
    // Loads the mask colour; with a DC, builds the mask, the masked image and the two memory
    // DCs the clip window paints from.
    void BuildOverlay(HDC windowDc);
    void LoadMaskColor();
    void Reset();

    void SetClipType(ClipShape type);
    void Track(int x, int y);
    void SetClipRect(const RECT& rect);
    void ComposeClip();

    ClipShape ClipType() const { return clipType_; }
    CAbstractClipMgr* Strategy() const { return strategy_.get(); }
    Gdiplus::Bitmap* Screenshot() const { return screenshot_; }
    Gdiplus::Bitmap* MaskedImage() const { return masked_; }
    Gdiplus::Bitmap* Mask() const { return mask_; }
    Gdiplus::Bitmap* WorkImage() const { return work_; }
    Gdiplus::Bitmap* ResultImage() const { return result_; }
    HDC ClearDc() const { return clearDc_; }
    HDC MaskedDc() const { return maskedDc_; }
    uint32_t MaskColor() const { return maskColor_; }
    int Width() const;
    int Height() const;

    // The process-wide mask alpha memory (alpha in the top byte).
    static uint32_t& RememberedMaskAlpha();

private:
    void FillMask();
    static void ClearImage(const CDibImage* image, uint32_t color);
    void CopyScreenshotTo(const CDibImage* target);
    static void BuildMemoryDc(HDC windowDc, HDC& dc, HGDIOBJ& previous, HBITMAP dib);
    static void DeleteMemoryDc(HDC& dc, HGDIOBJ& previous);

    std::unique_ptr<CScreenShotMgr> screenShotMgr_;
    std::unique_ptr<CAbstractClipMgr> strategy_;
    Gdiplus::Bitmap* masked_ = nullptr;
    Gdiplus::Bitmap* mask_ = nullptr;
    Gdiplus::Bitmap* screenshot_ = nullptr;  // owned by the screenshot manager
    Gdiplus::Bitmap* work_ = nullptr;
    Gdiplus::Bitmap* result_ = nullptr;
    // The pixels behind the four images above.
    std::unique_ptr<CDibImage> maskedImage_, maskImage_, workImage_, resultImage_;
    Gdiplus::Graphics* workGraphics_ = nullptr;
    // Memory DCs with the screenshot's and the masked image's DIB sections selected.
    HDC clearDc_ = nullptr;
    HGDIOBJ clearPrevious_ = nullptr;
    HDC maskedDc_ = nullptr;
    HGDIOBJ maskedPrevious_ = nullptr;
    ClipShape clipType_ = ClipShape::Rectangle;
    uint32_t maskColor_ = 0xFF000000;
};
