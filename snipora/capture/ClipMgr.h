#pragma once
#include <windows.h>

#include <memory>

#include "base/ClipGeometry.h"
#include "base/ClipShape.h"
#include "framework/DibSurface.h"
#include "framework/GdiplusSession.h"
#include "snipora/capture/AbstractClipMgr.h"
#include "snipora/capture/ClipImages.h"

// Copy of the primary screen, taken once per clip. Its fourth byte is undefined: the copy is
// opaque (32-bit RGB).
class CScreenShotMgr {
public:
    virtual ~CScreenShotMgr();
    // Replaces the screenshot with a new copy of the primary screen; false, and no screenshot,
    // when the screen cannot be read.
    bool Capture();
    Gdiplus::Bitmap* Screenshot() const { return image_.Bitmap(); }
    DibSurface& Image() { return image_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    DibSurface image_;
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

    // Captures the screen and creates the work images and the memory DCs. False, with nothing
    // kept, when the screen cannot be read or anything else cannot be made: a clip cannot
    // start then.
    bool Prepare();
    // Loads the mask colour; with a DC (the clip window's), builds the mask, the masked image
    // and the two memory DCs the clip window paints from.
    void BuildOverlay(HDC windowDc);
    void LoadMaskColor();
    // Ends the clip: no screenshot, no strategy, every image accessor null, ready for the next
    // Prepare. The images' memory is kept for that Prepare (a new screen size replaces it); the
    // destructor releases it.
    void Reset();

    void SetClipType(ClipShape type);
    void Track(int x, int y);
    void SetClipRect(const RECT& rect);
    // Writes the clip into the result image. False when the result stayed as it was (an Edge
    // clip whose cut has not changed since the last composition: only changed parts of it are
    // written again).
    bool ComposeClip();

    ClipShape ClipType() const { return clipType_; }
    CAbstractClipMgr* Strategy() const { return strategy_.get(); }
    Gdiplus::Bitmap* Screenshot() const { return Prepared() ? images_.screenshot->Bitmap() : nullptr; }
    Gdiplus::Bitmap* MaskedImage() const { return Prepared() ? masked_.Bitmap() : nullptr; }
    Gdiplus::Bitmap* Mask() const { return Prepared() ? images_.mask.Bitmap() : nullptr; }
    Gdiplus::Bitmap* WorkImage() const { return Prepared() ? images_.work.Bitmap() : nullptr; }
    Gdiplus::Bitmap* ResultImage() const { return Prepared() ? images_.result.Bitmap() : nullptr; }
    // Memory DCs holding the screenshot and the masked image (their own pixels, not copies);
    // null until BuildOverlay was given a DC after the last Prepare.
    HDC ClearDc();
    HDC MaskedDc();
    uint32_t MaskColor() const { return images_.maskColor; }
    int Width() const;
    int Height() const;

    // The process-wide mask alpha memory (alpha in the top byte).
    static uint32_t& RememberedMaskAlpha();

private:
    bool Prepared() const { return images_.screenshot != nullptr; }
    void ReleaseImages();
    void FillMask();
    void CopyScreenshotTo(const DibSurface& target);
    bool ComposeEdge(const ClipRect& clip);

    std::unique_ptr<CScreenShotMgr> screenShotMgr_;
    // Declared before the strategy, which draws into them: they outlive it.
    ClipImages images_;
    std::unique_ptr<CAbstractClipMgr> strategy_;
    DibSurface masked_;      // the screenshot with the mask blended over it
    bool overlaid_ = false;  // BuildOverlay ran with a DC since the last Prepare
    ClipShape clipType_ = ClipShape::Rectangle;
    // The result holds the Edge clip of this rectangle, composed from the work image; only
    // the parts the strategy changed since are composed again.
    bool edgeComposed_ = false;
    ClipRect edgeComposedRect_{};
};
