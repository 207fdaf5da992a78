#pragma once
#include <windows.h>

#include <memory>

#include "base/ClipShape.h"
#include "framework/Dialog.h"
#include "framework/GdiplusSession.h"
#include "framework/UniqueHandle.h"
#include "snipora/logic/HandleGeometry.h"

class CClipMgr;

// The editor's view of the clip (child dialog template 141). It shows the composed clip at
// 50 to 800 %, with a frame and handles for the rectangle and the ellipse, and the Edge
// brushes over the captured pixels for an Edge clip. Everything is drawn through a back
// buffer; the clip's pixels are kept as a prepared GDI bitmap so that a paint is a plain
// stretch blit plus the frame.
//
// Rectangle and ellipse views scroll over the whole captured screen, free-form and Edge views
// over the clip rectangle only. Zooming keeps the clip's centre where it is on the screen.
class CEditChildWnd : public CDialogBase {
public:

    CEditChildWnd();
    ~CEditChildWnd() override;

    bool CreateChild(HWND parent) { return Create(parent); }

    // The dialog's hand-over: the clip rectangle (captured-image pixels), the clip manager's
    // result bitmap and the shape number.
    void HandOver(const RECT& clipRect, Gdiplus::Bitmap* image, ClipShape shape);
    void SetClipManager(CClipMgr* clipMgr) { clipMgr_ = clipMgr; }
    // The result bitmap changed (after Undo).
    void ImageChanged();
    // Edge brush: 0 add, 1 remove.
    void SetTool(int tool) { tool_ = tool; }
    int Tool() const { return tool_; }

    float Zoom() const { return zoom_; }
    // Source 0: the zoom box (it already shows the value); otherwise the percentage is written
    // into the parent's zoom box.
    void SetZoom(float zoom, int source);
    // Records where the clip's centre is on the screen, the point a zoom keeps in place.
    void SaveZoomAnchor(bool afterScroll);
    void RecenterOnClip();

    RECT ClipRect() const { return clipRect_; }
    // The scroll position (zoomed pixels) and the client point of an image pixel, for tests
    // and the dialog.
    POINT ScrollPosition() const { return {scrollX_, scrollY_}; }
    POINT ImageToClient(int x, int y) const;

    bool PreTranslateMessage(MSG& msg) override { return false; }

protected:
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void LoadPenSettings();
    // The part of the image the view scrolls over, in image pixels.
    RECT ContentRect() const;
    void ClientSize(int* w, int* h) const;
    void Offsets(int* ox, int* oy) const;
    POINT ClientToImage(int px, int py) const;
    void ClampScroll();
    void UpdateScrollBars();
    void RebuildImageCache(const RECT* area = nullptr);
    void RenderView(HDC dc);
    void DrawFrame(HDC dc, const RECT& imageRect);
    void BlitNow();

    void OnPaint();
    void OnSize(int cx, int cy);
    void OnScroll(int bar, int code);
    void OnLButtonDown(int x, int y);
    void OnMouseMove(int x, int y);
    void OnLButtonUp(int x, int y);
    bool OnSetCursor();
    void OnGesture(WPARAM wParam, LPARAM lParam);

    CClipMgr* clipMgr_ = nullptr;
    Gdiplus::Bitmap* image_ = nullptr;
    ClipShape shape_ = ClipShape::Rectangle;
    RECT clipRect_{};
    int tool_ = 0;
    float zoom_ = 1.0f;
    int zoomSource_ = 0;
    float prevZoom_ = 1.0f;
    int prevSource_ = 0;
    int anchorX_ = 0, anchorY_ = 0;
    int scrollX_ = 0, scrollY_ = 0;
    Gdiplus::ARGB penColour_ = 0xFFFF0000;
    BYTE checkerAlpha_ = 96;
    HCURSOR cursors_[6] = {};

    bool buttonDown_ = false;
    bool dragging_ = false;
    handles::HandleDrag drag_;
    POINT lastClientPoint_{};
    bool trackingLeave_ = false;
    bool updatingScrollBars_ = false;
    DWORD pinchDistance_ = 0;

    // The image laid over the view's background (and, for Edge, over the darkened screen).
    UniqueBitmap cache_;
    void* cacheBits_ = nullptr;
    int cacheW_ = 0, cacheH_ = 0;
    UniqueMemoryDc cacheDc_;
    HGDIOBJ cacheOld_ = nullptr;
    UniqueMemoryDc backDc_;
    UniqueBitmap backBitmap_;
    HGDIOBJ backOld_ = nullptr;
    int backW_ = 0, backH_ = 0;
};
