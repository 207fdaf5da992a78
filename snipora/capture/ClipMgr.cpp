#include "snipora/capture/ClipMgr.h"

#include <algorithm>

#include "base/ClipGeometry.h"
#include "common/RegistryMgr.h"
#include "common/RegistryNames.h"
#include "common/ScreenCapture.h"
#include "snipora/capture/EdgeAutoClip.h"
#include "snipora/capture/EllipseClip.h"
#include "snipora/capture/FreeClip.h"
#include "snipora/capture/RectangleClip.h"

namespace {

void Clear(const DibSurface& image, uint32_t color) {
    const PixelView v = image.View();
    if (v)
        std::fill(v.pixels, v.pixels + static_cast<size_t>(v.stride) * v.height, color);
}

}  // namespace

// Screenshot

CScreenShotMgr::~CScreenShotMgr() = default;

bool CScreenShotMgr::Capture() {
    const bool captured = CapturePrimaryScreen(image_);
    width_ = image_.Width();
    height_ = image_.Height();
    return captured;
}

// Clip manager

CClipMgr::~CClipMgr() {
    Reset();
    ReleaseImages();
}

uint32_t& CClipMgr::RememberedMaskAlpha() {
    static uint32_t alpha = 0xA0000000;
    return alpha;
}

int CClipMgr::Width() const {
    return images_.screenshot ? images_.screenshot->Width() : 0;
}

int CClipMgr::Height() const {
    return images_.screenshot ? images_.screenshot->Height() : 0;
}

HDC CClipMgr::ClearDc() {
    return overlaid_ && screenShotMgr_ ? screenShotMgr_->Image().Dc() : nullptr;
}

HDC CClipMgr::MaskedDc() {
    return overlaid_ ? masked_.Dc() : nullptr;
}

bool CClipMgr::Prepare() {
    if (!screenShotMgr_)
        screenShotMgr_ = std::make_unique<CScreenShotMgr>();
    overlaid_ = false;
    images_.screenshot = nullptr;
    DibSurface& shot = screenShotMgr_->Image();
    bool ready = screenShotMgr_->Capture();
    // The images of the previous clip are reused when the screen kept its size.
    for (DibSurface* image : {&images_.mask, &masked_, &images_.work, &images_.result})
        ready = ready && image->CreateOrKeep(shot.Width(), shot.Height());
    // The DCs the clip window paints from are made here too, so that nothing a clip needs can
    // be missing once Prepare has said yes.
    ready = ready && shot.Dc() && masked_.Dc();
    if (!ready) {
        // Without every image the clip would show and cut from missing pixels: nothing is
        // kept, and the clip does not start.
        Reset();
        ReleaseImages();
        return false;
    }
    images_.screenshot = &shot;
    edgeComposed_ = false;
    return true;
}

void CClipMgr::LoadMaskColor() {
    CRegistryMgr registry;
    MaskColorInput in;
    in.colorKeyExists = registry.KeyExists(regnames::kColor);
    if (in.colorKeyExists) {
        DWORD value = 0;
        // A value of another type or size is not read: its bytes would give a garbage colour.
        if (registry.GetExactDWORD(regnames::kColor, regnames::kMaskAlpha, value))
            in.maskAlpha = value;
        if (registry.GetExactDWORD(regnames::kColor, regnames::kMask, value))
            in.mask = value;
    }
    images_.maskColor = ComputeMaskColor(in, RememberedMaskAlpha());
}

void CClipMgr::CopyScreenshotTo(const DibSurface& target) {
    // The screenshot is opaque, so a copy equals clearing the target and drawing it.
    if (target && images_.screenshot)
        CopyOpaqueImage(target.View(), images_.screenshot->View());
}

void CClipMgr::FillMask() {
    Clear(images_.mask, images_.maskColor);
}

void CClipMgr::BuildOverlay(HDC windowDc) {
    LoadMaskColor();
    if (!windowDc || !images_.screenshot || !images_.mask || !masked_)
        return;
    FillMask();
    // The screenshot with the (still uniform) mask blended over it.
    BlendColorOver(masked_.View(), images_.screenshot->View(), images_.maskColor);
    // The clip window paints from the very pixels of the screenshot and the masked image.
    overlaid_ = true;
}

void CClipMgr::Reset() {
    strategy_.reset();
    edgeComposed_ = false;
    overlaid_ = false;
    images_.screenshot = nullptr;
    // The images themselves stay for the next clip: written again, they cost a pass each; made
    // anew, every page of them would be paid for again before the screen can show.
}

void CClipMgr::ReleaseImages() {
    images_.mask.Reset();
    images_.work.Reset();
    masked_.Reset();
    images_.result.Reset();
    screenShotMgr_.reset();
}

void CClipMgr::SetClipType(ClipShape type) {
    clipType_ = type;
    edgeComposed_ = false;
    strategy_.reset();
    switch (type) {
    case ClipShape::Rectangle:
        strategy_ = std::make_unique<CRectangleClip>(images_);
        break;
    case ClipShape::Ellipse:
        strategy_ = std::make_unique<CEllipseClip>(images_);
        break;
    case ClipShape::FreeForm:
        strategy_ = std::make_unique<CFreeClip>(images_);
        break;
    case ClipShape::Edge:
        strategy_ = std::make_unique<CEdgeAutoClip>(images_);
        break;
    }
}

void CClipMgr::Track(int x, int y) {
    if (!strategy_)
        return;
    switch (clipType_) {
    case ClipShape::Rectangle:
        if (images_.work && masked_)
            CopyOpaqueImage(images_.work.View(), masked_.View());
        strategy_->DrawPreview(x, y);
        break;
    case ClipShape::Ellipse:
    case ClipShape::FreeForm:
        strategy_->OnDrag(x, y);
        break;
    case ClipShape::Edge:
        CopyScreenshotTo(images_.work);
        strategy_->OnDrag(x, y);
        break;
    }
}

void CClipMgr::SetClipRect(const RECT& rect) {
    edgeComposed_ = false;
    if (clipType_ != ClipShape::Rectangle) {
        FillMask();
        if (!strategy_)
            return;
        strategy_->ApplyRectToMask(rect);
        // The work image shows the screenshot under the mask with its new hole.
        CopyScreenshotTo(images_.work);
        if (images_.work && images_.mask)
            BlendOver(images_.work.View(), images_.mask.View());
        return;
    }
    if (!strategy_)
        return;
    Clear(images_.result, kClearPixel);
    strategy_->ApplyRectToResult(rect);
}

bool CClipMgr::ComposeClip() {
    if (!images_.result || !images_.screenshot)
        return false;
    const RECT r = strategy_ ? strategy_->GetClipRect() : RECT{};
    const ClipRect clip{r.left, r.top, r.right, r.bottom};
    if (clipType_ == ClipShape::Edge)
        return ComposeEdge(clip);
    const PixelView result = images_.result.View();
    const PixelView shot = images_.screenshot->View();
    Clear(images_.result, kClearPixel);
    switch (clipType_) {
    case ClipShape::Rectangle:
        // An opaque copy of (left, top, width, height): the same pixels drawing it would give.
        CopyOpaque(result, shot, clip);
        break;
    case ClipShape::Ellipse:
    case ClipShape::FreeForm:
        if (images_.mask)
            ComposeMasked(result, shot, images_.mask.View(), clip);
        break;
    case ClipShape::Edge:
        break;
    }
    return true;
}

bool CClipMgr::ComposeEdge(const ClipRect& clip) {
    auto* edge = static_cast<CEdgeAutoClip*>(strategy_.get());
    const ClipRect changed = edge ? edge->TakeChangedRect() : ClipRect{};
    const PixelView result = images_.result.View();
    const PixelView work = images_.work.View();
    if (!edgeComposed_ || !(edgeComposedRect_ == clip) || !work) {
        Clear(images_.result, kClearPixel);
        edgeComposed_ = false;
        if (!edge || !work)
            return true;
        // The work image's part of the rectangle drawn over the cleared result.
        DrawOverClear(result, work, clip);
        edgeComposed_ = true;
        edgeComposedRect_ = clip;
        return true;
    }
    const ClipRect part{std::max(changed.left, clip.left), std::max(changed.top, clip.top),
                        std::min(changed.right, clip.right), std::min(changed.bottom, clip.bottom)};
    if (part.Width() <= 0 || part.Height() <= 0)
        return false;
    DrawOverClear(result, work, part);
    return true;
}
