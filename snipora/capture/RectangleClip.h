#pragma once
#include "snipora/capture/AbstractClipMgr.h"

// The rectangle: the selection is the dragged rectangle itself; no holes in the mask.
class CRectangleClip : public CAbstractClipMgr {
public:
    void DrawPreview(Gdiplus::Bitmap*& target, Gdiplus::Bitmap* source, int x, int y) override;
    void OnDrag(Gdiplus::Bitmap*&, int, int) override {}
    void OnButtonDown(int x, int y) override;
    void OnButtonUp(int x, int y) override;
    RECT GetClipRect() override { return rect_; }
    void ApplyRectToResult(Gdiplus::Bitmap*& result, Gdiplus::Bitmap* screenshot, const RECT& rect) override;
    void ApplyRectToMask(Gdiplus::Bitmap*&, const RECT&) override {}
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
