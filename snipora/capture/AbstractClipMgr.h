#pragma once
#include <windows.h>

#include "snipora/capture/ClipImages.h"

// One way of cutting a clip (rectangle, ellipse, free form, Edge). The clip window feeds it the
// drag; the editor adjusts and refines it. The operations keep this order: the Edge strategy
// overrides the same set.
//
// A strategy draws into the images of the clip manager that created it (`images_`, which
// outlives it): the rectangle previews into the work image and copies into the result, the
// ellipse and the free form punch holes into the mask.
class CAbstractClipMgr {
public:
    explicit CAbstractClipMgr(ClipImages& images) : images_(images) {}
    virtual ~CAbstractClipMgr() = default;
    CAbstractClipMgr(const CAbstractClipMgr&) = delete;
    CAbstractClipMgr& operator=(const CAbstractClipMgr&) = delete;

    // The moving corner is (x, y); the rectangle shows its part of the screenshot in the work
    // image.
    virtual void DrawPreview(int x, int y) = 0;
    virtual void OnDrag(int x, int y) = 0;
    virtual void OnButtonDown(int x, int y) = 0;
    virtual void OnButtonUp(int x, int y) = 0;
    virtual RECT GetClipRect() = 0;
    virtual void ApplyRectToResult(const RECT& rect) = 0;
    virtual void ApplyRectToMask(const RECT& rect) = 0;
    // Edge only: a brush action of the editor (event 0 press, 1 move, 2 release).
    virtual void EditClipPictureByEdge(int x, int y, int brushType, int eventCode) = 0;
    virtual void Rollback() = 0;
    virtual bool IsClipReady() = 0;
    virtual bool CanRollback() = 0;
    virtual bool HasChanged() = 0;
    virtual void SaveRect() = 0;

protected:
    ClipImages& images_;
};

// Fills the shape with opaque white, then turns the opaque white of its bounding rectangle into
// holes. Shared by the ellipse and free-form strategies.
void PunchEllipse(DibSurface& mask, const RECT& rect);
void PunchPolygon(DibSurface& mask, const POINT* points, int count, const RECT& bounds);
