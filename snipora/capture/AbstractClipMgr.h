#pragma once
#include <windows.h>

#include "framework/GdiplusSession.h"

// One way of cutting a clip (rectangle, ellipse, free form, Edge). The clip window feeds it the
// drag; the editor adjusts and refines it. The operations keep this order: the Edge strategy
// overrides the same set.
class CAbstractClipMgr {
public:
    virtual ~CAbstractClipMgr() = default;
    virtual void DrawPreview(Gdiplus::Bitmap*& target, Gdiplus::Bitmap* source, int x, int y) = 0;
    virtual void OnDrag(Gdiplus::Bitmap*& bitmap, int x, int y) = 0;
    virtual void OnButtonDown(int x, int y) = 0;
    virtual void OnButtonUp(int x, int y) = 0;
    virtual RECT GetClipRect() = 0;
    virtual void ApplyRectToResult(Gdiplus::Bitmap*& result, Gdiplus::Bitmap* screenshot, const RECT& rect) = 0;
    virtual void ApplyRectToMask(Gdiplus::Bitmap*& mask, const RECT& rect) = 0;
    // Edge only: a brush action of the editor (event 0 press, 1 move, 2 release).
    virtual void EditClipPictureByEdge(int x, int y, int brushType, int eventCode) = 0;
    virtual void Rollback() = 0;
    virtual bool IsClipReady() = 0;
    virtual bool CanRollback() = 0;
    virtual bool HasChanged() = 0;
    virtual void SaveRect() = 0;
};

// Fills the shape with opaque white, then turns the opaque white of its bounding rectangle into
// holes. Shared by the ellipse and free-form strategies.
void PunchEllipse(Gdiplus::Bitmap* mask, const RECT& rect);
void PunchPolygon(Gdiplus::Bitmap* mask, const POINT* points, int count, const RECT& bounds);
