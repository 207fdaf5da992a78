#pragma once
// The Edge clip without its window side: the lasso, the initial cut, brush strokes, the undo
// records and the change test, on the clip bitmap given as a PixelView. The Windows strategy
// (CEdgeAutoClip) binds the clip manager's work image, the registry and the library to it.
//
// The clip bitmap is only ever changed inside the clip rectangle, so the snapshot and the undo
// records keep that part of it: outside, the bitmap holds the opaque screen and stays as it is.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/ClipGeometry.h"
#include "base/PixelView.h"
#include "snipora/logic/CutoutWrapper.h"
#include "snipora/logic/EdgeSettings.h"

namespace edge {

class EdgeClipCore {
public:
    struct Point {
        int x = 0, y = 0;
    };
    // The clip bitmap as it is now (its pixels may move between calls); an empty view when
    // there is none.
    using BitmapSource = std::function<PixelView()>;
    using TraceSink = std::function<void(const char* line)>;

    EdgeClipCore(EdgeValueStore& store, EdgeGlobals& globals, DoCutoutFn doCutout, TraceSink trace = {});
    ~EdgeClipCore();  // the records' and the snapshot's storage goes to SpareBuffers
    EdgeClipCore(const EdgeClipCore&) = delete;
    EdgeClipCore& operator=(const EdgeClipCore&) = delete;

    void OnButtonDown(int x, int y);
    // The first call binds the bitmap.
    void OnDrag(const BitmapSource& bitmap, int x, int y);
    // Ends the lasso and makes the initial cut. Without a bound bitmap (a press and release
    // without a move) nothing is cut and no bitmap is touched: the clip is not ready.
    void OnButtonUp(int x, int y);
    ClipRect GetClipRect() const { return clipRect_; }
    // One brush event in clip-bitmap coordinates (event 0 press, 1 move, 2 release).
    void EditClipPictureByEdge(int x, int y, int brushType, int event);
    void Rollback();
    bool IsClipReady() const;
    bool CanRollback() const { return records_.size() > 1; }
    bool HasChanged() const;
    void SaveRect();

    // The part of the clip rectangle the bitmap was changed in since the last call, in bitmap
    // coordinates (empty when nothing changed); the clip manager composes only that part.
    ClipRect TakeChangedRect();

    // For tests and benchmarks.
    const CCutoutWrapper& Cutout() const { return cutout_; }
    CCutoutWrapper& Cutout() { return cutout_; }
    const std::vector<Point>& Points() const { return points_; }
    size_t RollbackCount() const { return records_.size(); }
    EdgeRect DirtyRect() const { return dirty_; }
    const EdgeClipSettings& Settings() const { return settings_; }
    // The clip rectangle of the bitmap as the last UpdateBitmap or SaveRect found it.
    const std::vector<uint32_t>& Snapshot() const { return snapshot_; }

private:
    struct RollbackData {
        std::vector<uint8_t> labels;
        std::vector<uint8_t> results;
        std::vector<uint32_t> bitmap;  // the clip rectangle of the clip bitmap
    };

    PixelView Bitmap() const;
    void Extend(int x, int y);
    void MakeInitialCutout();
    void UpdateBitmap();
    RollbackData NewRecord() const;
    void FillRecord(RollbackData& record) const;
    void PushRollback();
    static void GiveRecord(RollbackData& record);
    void ClearRecords();
    void CopyClipRect(std::vector<uint32_t>& to) const;
    void RefreshSnapshot();
    void MarkChanged(const ClipRect& r);
    void Trace(const char* line) const;
    void Abandon();

    EdgeValueStore& store_;
    EdgeGlobals& globals_;
    TraceSink trace_;

    ClipRect clipRect_{};
    int minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    std::vector<Point> points_;
    EdgeClipSettings settings_{};
    CCutoutWrapper cutout_;
    BitmapSource bitmap_;
    std::vector<uint32_t> snapshot_;
    bool hasSnapshot_ = false;
    // Where the bitmap may differ from the snapshot for reasons other than the pending update
    // (written since the snapshot was last brought up to date).
    ClipRect stale_{};
    std::vector<RollbackData> records_;  // oldest first, at most 3
    bool firstPoint_ = true;
    EdgeRect dirty_{};
    ClipRect changed_{};
};

}  // namespace edge
