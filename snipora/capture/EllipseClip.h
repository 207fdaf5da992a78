#pragma once
#include "snipora/capture/AbstractClipMgr.h"

// The ellipse inscribed in the dragged rectangle, punched into the mask as a hole.
class CEllipseClip : public CAbstractClipMgr {
public:
    void DrawPreview(Gdiplus::Bitmap*&, Gdiplus::Bitmap*, int, int) override {}
    void OnDrag(Gdiplus::Bitmap*& bitmap, int x, int y) override;
    void OnButtonDown(int x, int y) override;
    void OnButtonUp(int x, int y) override;
    RECT GetClipRect() override { return rect_; }
    void ApplyRectToResult(Gdiplus::Bitmap*&, Gdiplus::Bitmap*, const RECT&) override {}
    void ApplyRectToMask(Gdiplus::Bitmap*& mask, const RECT& rect) override;
    void EditClipPictureByEdge(int, int, int, int) override {}
    void Rollback() override {}
    bool IsClipReady() override;
    bool CanRollback() override { return false; }
    bool HasChanged() override;
    void SaveRect() override { saved_ = rect_; }

private:
    RECT rect_{};
    RECT saved_{};
};
