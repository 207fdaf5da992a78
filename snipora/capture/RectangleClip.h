/*
 * Shows the selection by copying screenshot pixels into the work image during the drag, and into
 * the result when the editor applies a rectangle. The mask is never touched.
 */
#pragma once
#include "snipora/capture/AbstractClipMgr.h"

// The rectangle: the selection is the dragged rectangle itself; no holes in the mask.
class CRectangleClip : public CAbstractClipMgr {
public:
    using CAbstractClipMgr::CAbstractClipMgr;
    void DrawPreview(int x, int y) override;
    void OnDrag(int, int) override {}
    void OnButtonDown(int x, int y) override;
    void OnButtonUp(int x, int y) override;
    RECT GetClipRect() override { return rect_; }
    void ApplyRectToResult(const RECT& rect) override;
    void ApplyRectToMask(const RECT&) override {}
    void EditClipPictureByEdge(int, int, int, int) override {}
    void Rollback() override {}
    bool IsClipReady() override;
    bool CanRollback() override { return false; }
    bool HasChanged() override;
    void SaveRect() override { saved_ = rect_; }

private:
    // Left and top hold the press corner until the release normalizes the rectangle.
    RECT rect_{};
    RECT saved_{};
};
