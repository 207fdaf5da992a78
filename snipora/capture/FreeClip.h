/*
 * Collects the pointer's path from press to release, then cuts the closed polygon into the mask in
 * one step. The editor cannot resize this shape, so applying a rectangle does nothing and no
 * change is ever reported.
 */
#pragma once
#include <vector>

#include "snipora/capture/AbstractClipMgr.h"

// The free-form lasso: the polygon through every pointer position, filled even-odd into the
// mask at the release.
class CFreeClip : public CAbstractClipMgr {
public:
    using CAbstractClipMgr::CAbstractClipMgr;
    void DrawPreview(int, int) override {}
    void OnDrag(int x, int y) override;
    void OnButtonDown(int x, int y) override;
    void OnButtonUp(int x, int y) override;
    RECT GetClipRect() override { return rect_; }
    void ApplyRectToResult(const RECT&) override {}
    void ApplyRectToMask(const RECT&) override {}
    void EditClipPictureByEdge(int, int, int, int) override {}
    void Rollback() override {}
    bool IsClipReady() override;
    bool CanRollback() override { return false; }
    bool HasChanged() override { return false; }
    void SaveRect() override {}

    const std::vector<POINT>& Points() const { return points_; }

private:
    void Widen(int x, int y);

    // Stays empty at the press point during the drag; the release sets it to the extents.
    RECT rect_{};
    std::vector<POINT> points_;
    int minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
};
