/*
 * Keeps the dragged rectangle and cuts its ellipse into the shared mask, both while dragging and
 * when the editor applies a new rectangle. The result image is left to ComposeClip, which combines
 * screenshot and mask.
 */
#pragma once
#include "snipora/capture/AbstractClipMgr.h"

// The ellipse inscribed in the dragged rectangle, punched into the mask as a hole.
class CEllipseClip : public CAbstractClipMgr {
public:
    using CAbstractClipMgr::CAbstractClipMgr;
    void DrawPreview(int, int) override {}
    void OnDrag(int x, int y) override;
    void OnButtonDown(int x, int y) override;
    void OnButtonUp(int x, int y) override;
    RECT GetClipRect() override { return rect_; }
    void ApplyRectToResult(const RECT&) override {}
    void ApplyRectToMask(const RECT& rect) override;
    void EditClipPictureByEdge(int, int, int, int) override {}
    void Rollback() override {}
    bool IsClipReady() override;
    bool CanRollback() override { return false; }
    bool HasChanged() override;
    void SaveRect() override { saved_ = rect_; }

private:
    // Unordered during a drag, normalized from the release on.
    RECT rect_{};
    // The reference HasChanged compares with.
    RECT saved_{};
};
