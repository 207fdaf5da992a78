#pragma once
#include <windows.h>

#include <functional>

#include "base/ClipShape.h"
#include "framework/Dialog.h"
#include "framework/DibSurface.h"
#include "framework/GdiplusSession.h"
#include "snipora/logic/CanvasView.h"
#include "snipora/logic/HandleGeometry.h"

class CClipMgr;

// The editor's view of the clip (child dialog template 141). It shows the composed clip at
// 50 to 800 %, with a frame and handles for the rectangle and the ellipse, and the Edge
// brushes over the captured pixels for an Edge clip. Every paint composes the visible part of
// the clip straight from the clip manager's bitmaps into a back buffer of the client's size,
// so nothing of the captured screen's size is allocated or filled when the editor opens.
//
// Rectangle and ellipse views scroll over the whole captured screen, free-form and Edge views
// over the clip rectangle only. The canvas owns the zoom; zooming keeps the clip's centre at
// the place recorded by SaveZoomAnchor.
class CEditChildWnd : public CDialogBase {
public:
    // Where a zoom change comes from. The zoom box already shows its value; for the others the
    // canvas reports the new percentage (OnZoomShown) for the dialog to show.
    enum ZoomSource { kFromZoomBox = 0, kFromGesture = 1, kFromButtons = 2 };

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
    // The tool as the Edge clip's brush type (EdgeBrush: 1 add, 0 remove).
    int EdgeBrushType() const { return static_cast<int>(tool_ == 0 ? EdgeBrush::Add : EdgeBrush::Remove); }

    float Zoom() const { return zoom_; }
    // Clamped to 50 … 800 %; recomputes the scroll position from the anchor.
    void SetZoom(float zoom, int source);
    void OnZoomShown(std::function<void(int percent)> show) { showZoom_ = std::move(show); }
    // Records where the clip's centre is in the view (see canvasview::SaveZoomAnchor).
    void SaveZoomAnchor(bool afterScroll);
    void RecenterOnClip();

    RECT ClipRect() const { return clipRect_; }
    // The scroll position (zoomed pixels) and the client point of an image pixel, for tests
    // and the dialog.
    POINT ScrollPosition() const { return {scrollX_, scrollY_}; }
    POINT ImageToClient(int x, int y) const;

    // Keys sent to the canvas itself: Enter is swallowed; Esc asks the dialog to close (its
    // close prompt) and is swallowed, so the dialog manager never turns it into IDCANCEL.
    bool PreTranslateMessage(MSG& msg) override;

    // Reads the pen colour and the grid's alpha again (after the settings changed) and repaints.
    void ReloadSettings() {
        LoadPenSettings();
        if (hwnd())
            InvalidateRect(hwnd(), nullptr, FALSE);
    }

protected:
    std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void LoadPenSettings();
    // The part of the image the view scrolls over, in image pixels.
    RECT ContentRect() const;
    canvasview::View CurrentView() const;
    POINT ClientToImage(int px, int py) const;
    void UpdateScrollBars();
    bool EnsureBackBuffer();
    // Hands the back buffer over to the next canvas (see SpareBackBuffer), or frees it.
    void KeepBackBuffer();
    void RenderView();
    void DrawFrame(const RECT& imageRect);
    void BlitNow();

    void OnPaint();
    void OnSize();
    void OnScroll(int bar, int code);
    void OnLButtonDown(int x, int y);
    void OnMouseMove(int x, int y);
    void OnLButtonUp(int x, int y);
    bool OnSetCursor();
    std::optional<LRESULT> OnGesture(LPARAM lParam);

    CClipMgr* clipMgr_ = nullptr;
    Gdiplus::Bitmap* image_ = nullptr;
    ClipShape shape_ = ClipShape::Rectangle;
    RECT clipRect_{};
    int tool_ = 0;
    float zoom_ = 1.0f;
    int zoomSource_ = kFromZoomBox;
    float prevZoom_ = 1.0f;
    int prevSource_ = kFromZoomBox;
    canvasview::Anchor anchor_;
    std::function<void(int)> showZoom_;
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

    // The view at the client's size (GDI, GDI+ and plain code on the same pixels), made again
    // only when that size changes.
    DibSurface back_;
};
