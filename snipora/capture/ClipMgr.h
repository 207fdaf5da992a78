#pragma once
#include <windows.h>

#include <memory>

#include "framework/GdiplusSession.h"
#include "snipora/capture/AbstractClipMgr.h"

// Copy of the primary screen, taken once per clip.
class CScreenShotMgr {
public:
    virtual ~CScreenShotMgr();
    void Capture();
    Gdiplus::Bitmap* Screenshot() const { return screenshot_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    Gdiplus::Bitmap* screenshot_ = nullptr;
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

    void SetClipType(int type);
    void Track(int x, int y);
    void SetClipRect(const RECT& rect);
    void ComposeClip();

    int ClipType() const { return clipType_; }
    CAbstractClipMgr* Strategy() const { return strategy_.get(); }
    Gdiplus::Bitmap* Screenshot() const { return screenshot_; }
    Gdiplus::Bitmap* MaskedImage() const { return masked_; }
    Gdiplus::Bitmap* Mask() const { return mask_; }
    Gdiplus::Bitmap*& MaskRef() { return mask_; }
    Gdiplus::Bitmap* WorkImage() const { return work_; }
    Gdiplus::Bitmap*& WorkImageRef() { return work_; }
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
    void ClearImage(Gdiplus::Bitmap* image, Gdiplus::ARGB color);
    void BuildMemoryDc(HDC windowDc, HDC& dc, HBITMAP& bitmap, HGDIOBJ& previous, Gdiplus::Bitmap* source,
                       Gdiplus::PixelFormat format);
    void CopyImage(Gdiplus::Bitmap* target, Gdiplus::Bitmap* source, Gdiplus::PixelFormat sourceFormat);
    void DeleteMemoryDc(HDC& dc, HBITMAP& bitmap, HGDIOBJ& previous);

    std::unique_ptr<CScreenShotMgr> screenShotMgr_;
    std::unique_ptr<CAbstractClipMgr> strategy_;
    Gdiplus::Bitmap* masked_ = nullptr;
    Gdiplus::Bitmap* mask_ = nullptr;
    Gdiplus::Bitmap* screenshot_ = nullptr;  // owned by the screenshot manager
    Gdiplus::Bitmap* work_ = nullptr;
    Gdiplus::Bitmap* result_ = nullptr;
    Gdiplus::Graphics* workGraphics_ = nullptr;
    HDC clearDc_ = nullptr;
    HBITMAP clearBitmap_ = nullptr;
    HGDIOBJ clearPrevious_ = nullptr;
    HDC maskedDc_ = nullptr;
    HBITMAP maskedBitmap_ = nullptr;
    HGDIOBJ maskedPrevious_ = nullptr;
    int clipType_ = 0;
    uint32_t maskColor_ = 0xFF000000;
};
