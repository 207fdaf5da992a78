/*
 * Turns a freehand lasso into a cut-out of the clip bitmap, lets brush strokes refine it and
 * undoes them step by step. Press, drag and release collect points and their bounding box; the
 * release runs the library and writes the result into the bitmap, and brush events later do the
 * same for the area the latest run reports. The snapshot, the stale rectangle and the undo records
 * all describe that bitmap, so code that writes pixels must also update stale_ and call
 * MarkChanged. Points and results are relative to the clip rectangle, while pointer positions
 * arrive in bitmap coordinates.
 */
#include "snipora/logic/EdgeClipCore.h"

#include <algorithm>
#include <cstring>

#include "snipora/logic/SpareBuffers.h"

namespace edge {

namespace {

// Moves between runs only stamp, so the bitmap can lag up to seven moves behind the pointer until
// the release runs the library.
constexpr int kMovesPerRun = 8;
// The oldest record is the floor that Rollback cannot pass, so three records give two undo steps.
constexpr size_t kMaxRecords = 3;
constexpr uint32_t kTransparentWhite = 0x00FFFFFF;

// An empty operand is dropped rather than merged, since its zero corners would stretch the result
// to the origin: {0,0,0,0} with {10,10,20,20} gives {10,10,20,20}, not {0,0,20,20}.
ClipRect Union(const ClipRect& a, const ClipRect& b) {
    if (a.Width() <= 0 || a.Height() <= 0)
        return b;
    if (b.Width() <= 0 || b.Height() <= 0)
        return a;
    return ClipRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom)};
}

}  // namespace

EdgeClipCore::EdgeClipCore(EdgeValueStore& store, EdgeGlobals& globals, DoCutoutFn doCutout, TraceSink trace)
    : store_(store), globals_(globals), trace_(std::move(trace)), cutout_(doCutout) {
    // One extra slot, because a new record is pushed before the oldest is erased and four exist
    // for a moment.
    records_.reserve(kMaxRecords + 1);  // pushing never allocates after this
}

EdgeClipCore::~EdgeClipCore() {
    ClearRecords();
    SpareBuffers::Give(snapshot_);
}

void EdgeClipCore::GiveRecord(RollbackData& record) {
    SpareBuffers::Give(record.labels);
    SpareBuffers::Give(record.results);
    SpareBuffers::Give(record.bitmap);
}

void EdgeClipCore::ClearRecords() {
    for (RollbackData& record : records_)
        GiveRecord(record);
    // clear() keeps the reserved capacity, which later pushes rely on.
    records_.clear();
}

// Calling an unset std::function would throw, so an unbound source gives an empty view, which
// callers test for.
PixelView EdgeClipCore::Bitmap() const {
    return bitmap_ ? bitmap_() : PixelView{};
}

void EdgeClipCore::Trace(const char* line) const {
    if (trace_)
        trace_(line);
}

void EdgeClipCore::Extend(int x, int y) {
    minX_ = std::min(minX_, x);
    minY_ = std::min(minY_, y);
    maxX_ = std::max(maxX_, x);
    maxY_ = std::max(maxY_, y);
}

void EdgeClipCore::OnButtonDown(int x, int y) {
    // The box collapses to the press point, so Extend grows it from here and not from an earlier
    // lasso.
    clipRect_ = ClipRect{x, y, x, y};
    minX_ = maxX_ = x;
    minY_ = maxY_ = y;
    points_.assign(1, Point{x, y});
}

void EdgeClipCore::OnDrag(const BitmapSource& bitmap, int x, int y) {
    points_.push_back(Point{x, y});
    Extend(x, y);
    if (firstPoint_) {
        bitmap_ = bitmap;
        firstPoint_ = false;
    }
}

// Dropping the records also makes CanRollback false. The bound bitmap source and the collected
// points stay.
void EdgeClipCore::Abandon() {
    cutout_.Clear();
    ClearRecords();
    dirty_ = EdgeRect{};
}

void EdgeClipCore::OnButtonUp(int x, int y) {
    points_.push_back(Point{x, y});
    Extend(x, y);
    const PixelView bitmap = Bitmap();
    if (firstPoint_ || !bitmap) {
        // No move bound a bitmap: there is nothing to cut from. An earlier cut of this clip
        // must not count as ready either.
        clipRect_ = ClipRect{minX_, minY_, maxX_, maxY_};
        Abandon();
        return;
    }
    // The margin uses the radius loaded last, because MakeInitialCutout loads its set only
    // afterwards. With the starting value 100, h is 50, and a lasso from x 100 to 200 becomes 50
    // to 250 before the bitmap's edges limit it.
    const float h = 0.5f * globals_.updateRegionRadius;
    minX_ = std::max(0, static_cast<int>(static_cast<float>(minX_) - h));
    minY_ = std::max(0, static_cast<int>(static_cast<float>(minY_) - h));
    maxX_ = std::min(bitmap.width, static_cast<int>(static_cast<float>(maxX_) + h));
    maxY_ = std::min(bitmap.height, static_cast<int>(static_cast<float>(maxY_) + h));
    clipRect_ = ClipRect{minX_, minY_, maxX_, maxY_};
    try {
        MakeInitialCutout();
    } catch (...) {
        // Out of memory on the way: no cut, and the bitmap was not written (every allocation
        // comes before the first write).
        Abandon();
    }
}

void EdgeClipCore::MakeInitialCutout() {
    ClearRecords();
    hasSnapshot_ = false;  // a snapshot of an earlier lasso's rectangle says nothing here
    // Stamps are relative to the clip rectangle, so the points must be shifted before any segment
    // is drawn.
    for (Point& p : points_) {
        p.x -= minX_;
        p.y -= minY_;
    }
    LoadEdgeSet(store_, EdgeSet::Hybird, globals_);
    settings_.reduce = true;
    settings_.smoothness = 30.0f;
    settings_.alphaBorderRadius = globals_.alphaBorderRadius;
    settings_.brushRadius = globals_.brushRadius;
    settings_.brushType = 0;
    const int w = clipRect_.Width(), h = clipRect_.Height();
    // The integer division comes first: a 103 by 60 clip gives 15. With fParam 1 and a region
    // radius of 104 the update radius is then 15, while a 12 by 12 clip gives 3 and is raised to
    // 5.
    const float quarter = static_cast<float>(std::min(w, h) / 4);
    settings_.updateRadius = std::max(5.0f, std::min(globals_.updateRegionRadius, globals_.fParam * quarter));
    cutout_.SetSettings(settings_);

    const PixelView bitmap = Bitmap();
    if (!cutout_.Fill(bitmap, clipRect_)) {
        Abandon();
        return;
    }
    // "iParam" is read once for the whole lasso: a registry round trip per segment (hundreds
    // of them) would cost more than the stamping, and no one changes it while the lasso ends.
    LoadIParam(store_, globals_);
    for (size_t i = 1; i < points_.size(); ++i)
        cutout_.StampSegment(points_[i].x, points_[i].y, points_[i - 1].x, points_[i - 1].y, globals_.iParam);
    // Joins the first point to the last, so the outline is closed even when the release is far
    // from the press.
    if (!points_.empty())
        cutout_.StampSegment(points_.front().x, points_.front().y, points_.back().x, points_.back().y, globals_.iParam);
    dirty_ = cutout_.RunCutout();
    cutout_.ClearOutside();

    // Must stay above the pixel loop: the catch in OnButtonUp relies on nothing having been
    // written when this allocation fails.
    RollbackData record = NewRecord();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = &bitmap.at(clipRect_.left, clipRect_.top + y);
        for (int x = 0; x < w; ++x)
            row[x] = cutout_.ResultArgb(x, y);
    }
    MarkChanged(clipRect_);
    stale_ = clipRect_;
    FillRecord(record);
    // The initial cut is the first record and remains the undo floor until a fourth push evicts
    // it.
    records_.push_back(std::move(record));

    // The lasso is done with its own values, so the shared globals can now be overwritten with
    // those for the brushes. The update radius is no longer tied to the clip's size, only kept at
    // 5 or more.
    LoadEdgeSet(store_, EdgeSet::Details, globals_);
    settings_.alphaBorderRadius = globals_.alphaBorderRadius;
    settings_.brushRadius = globals_.brushRadius;
    settings_.updateRadius = std::max(5.0f, globals_.updateRegionRadius);
    settings_.smoothness = 30.0f;
    settings_.reduce = true;
    settings_.brushType = 0;
    cutout_.SetSettings(settings_);
}

// A press (event 0) takes neither branch and only stores the position, so the first move draws its
// segment from the press point. Moves stamp and run the library now and then; the release stamps
// nothing, runs it once more and adds the undo record.
void EdgeClipCore::EditClipPictureByEdge(int x, int y, int brushType, int event) {
    if (event == 1) {
        settings_.brushType = brushType;
        cutout_.SetSettings(settings_);
        LoadIParam(store_, globals_);
        // The previous position is kept in bitmap coordinates, so both ends are shifted by the
        // clip's corner.
        cutout_.StampSegment(x - clipRect_.left, y - clipRect_.top, globals_.prevX - clipRect_.left,
                             globals_.prevY - clipRect_.top, globals_.iParam);
        // The count lives in the shared globals and carries over between calls: moves 1 to 7 only
        // stamp, the 8th runs the library and starts again from 0.
        if (++globals_.moveCount >= kMovesPerRun) {
            Trace("CEdgeAutoClip::EditClipPictureByEdge MOUSE_MOVE DoCutout() begin");
            dirty_ = cutout_.RunCutout();
            Trace("CEdgeAutoClip::EditClipPictureByEdge MOUSE_MOVE DoCutout() end");
            globals_.moveCount = 0;
            Trace("CEdgeAutoClip::EditClipPictureByEdge MOUSE_MOVE UpdateBitmap() begin");
            UpdateBitmap();
            Trace("CEdgeAutoClip::EditClipPictureByEdge MOUSE_MOVE UpdateBitmap() end");
        }
    } else if (event == 2) {
        // The run below takes the place of the pending one, so the next stroke starts with a full
        // count.
        globals_.moveCount = 0;
        // The record is made before the bitmap changes, so that running out of memory leaves
        // the bitmap as it was.
        RollbackData record = NewRecord();
        Trace("CEdgeAutoClip::EditClipPictureByEdge MOUSE_UP DoCutout() begin");
        dirty_ = cutout_.RunCutout();
        Trace("CEdgeAutoClip::EditClipPictureByEdge MOUSE_UP DoCutout() end");
        Trace("CEdgeAutoClip::EditClipPictureByEdge MOUSE_UP UpdateBitmap() begin");
        UpdateBitmap();
        Trace("CEdgeAutoClip::EditClipPictureByEdge MOUSE_UP UpdateBitmap() end");
        if (!cutout_.Empty()) {
            FillRecord(record);
            records_.push_back(std::move(record));
            if (records_.size() > kMaxRecords) {
                // The buffers are handed over first, since erase would otherwise drop them with
                // the entry.
                GiveRecord(records_.front());
                records_.erase(records_.begin());
            }
        } else {
            GiveRecord(record);
        }
    }
    // Updated last, because the stamp above still needs the earlier position.
    globals_.prevX = x;
    globals_.prevY = y;
}

void EdgeClipCore::CopyClipRect(std::vector<uint32_t>& to) const {
    const PixelView bitmap = Bitmap();
    const int w = clipRect_.Width(), h = clipRect_.Height();
    // On failure the target ends up empty, which the size checks in HasChanged and RefreshSnapshot
    // recognise as no match for a non-empty clip.
    if (!bitmap || w <= 0 || h <= 0 || clipRect_.right > bitmap.width || clipRect_.bottom > bitmap.height) {
        to.clear();
        return;
    }
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Swapping in a spare buffer avoids a growing resize, which would copy old pixels that are
    // about to be overwritten.
    if (to.capacity() < size) {
        SpareBuffers::Give(to);
        to = SpareBuffers::TakeWords(size);
    }
    to.resize(size);  // every element is copied below
    for (int y = 0; y < h; ++y)
        std::memcpy(&to[static_cast<size_t>(y) * static_cast<size_t>(w)], &bitmap.at(clipRect_.left, clipRect_.top + y),
                    static_cast<size_t>(w) * sizeof(uint32_t));
}

void EdgeClipCore::UpdateBitmap() {
    const PixelView bitmap = Bitmap();
    if (cutout_.Empty() || !bitmap)
        return;
    // The snapshot is the bitmap before this update. It already holds it everywhere except
    // where the bitmap changed since the snapshot was last brought up to date (normally the
    // previous update's rectangle): only that part is copied.
    RefreshSnapshot();
    const EdgeRect d = dirty_;
    const int w = cutout_.Width(), h = cutout_.Height();
    // The dirty bounds are inclusive and relative to the clip, hence the w - 1 and h - 1 limits
    // and the <= in the loops.
    const int x0 = std::max(d.minX, 0), y0 = std::max(d.minY, 0);
    const int x1 = std::min(d.maxX, w - 1), y1 = std::min(d.maxY, h - 1);
    for (int y = y0; y <= y1; ++y) {
        uint32_t* row = &bitmap.at(clipRect_.left, clipRect_.top + y);
        for (int x = x0; x <= x1; ++x)
            row[x] = cutout_.ResultArgb(x, y);
    }
    if (x0 <= x1 && y0 <= y1) {
        // Adding 1 turns inclusive bounds into exclusive ones: with the clip's left at 50, columns
        // 3 to 7 become 53 to 58, five wide.
        const ClipRect written{clipRect_.left + x0, clipRect_.top + y0, clipRect_.left + x1 + 1, clipRect_.top + y1 + 1};
        MarkChanged(written);
        stale_ = Union(stale_, written);
    }
    dirty_ = EdgeRect{};
}

EdgeClipCore::RollbackData EdgeClipCore::NewRecord() const {
    // Storage of earlier records where there is some; FillRecord writes every element.
    RollbackData record;
    record.labels = SpareBuffers::TakeBytes(cutout_.Bytes());
    record.results = SpareBuffers::TakeBytes(cutout_.Bytes());
    // A negative extent cast to size_t would become a huge count, so it is taken as 0.
    record.bitmap = SpareBuffers::TakeWords(static_cast<size_t>(std::max(clipRect_.Width(), 0)) *
                                            static_cast<size_t>(std::max(clipRect_.Height(), 0)));
    return record;
}

void EdgeClipCore::FillRecord(RollbackData& record) const {
    // NewRecord gives labels and results the same size, so testing one covers both. On a mismatch
    // they are zeroed, because reused storage may still hold an earlier record's bytes.
    if (record.labels.size() == cutout_.Bytes() && !record.labels.empty()) {
        std::memcpy(record.labels.data(), cutout_.LabelData(), cutout_.Bytes());
        std::memcpy(record.results.data(), cutout_.ResultData(), cutout_.Bytes());
    } else {
        std::fill(record.labels.begin(), record.labels.end(), uint8_t{0});
        std::fill(record.results.begin(), record.results.end(), uint8_t{0});
    }
    const PixelView bitmap = Bitmap();
    const int w = clipRect_.Width(), h = clipRect_.Height();
    if (!bitmap || record.bitmap.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
        std::fill(record.bitmap.begin(), record.bitmap.end(), 0u);  // nothing to copy: transparent
        return;
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(&record.bitmap[static_cast<size_t>(y) * static_cast<size_t>(w)],
                    &bitmap.at(clipRect_.left, clipRect_.top + y), static_cast<size_t>(w) * sizeof(uint32_t));
}

// The last record is the state after the latest finished stroke, so it is dropped and the one
// before it is restored but kept in the list. With records A, B and C, C goes and B is shown; a
// second call shows A, and a third does nothing.
void EdgeClipCore::Rollback() {
    if (records_.size() <= 1)
        return;
    GiveRecord(records_.back());
    records_.pop_back();
    const RollbackData& record = records_.back();
    const PixelView bitmap = Bitmap();
    const int w = clipRect_.Width(), h = clipRect_.Height();
    // The clip bitmap cleared to transparent white with the record drawn over it: the record's
    // pixels, except that a fully transparent one shows the white below.
    if (bitmap && record.bitmap.size() == static_cast<size_t>(w) * static_cast<size_t>(h)) {
        for (int y = 0; y < h; ++y) {
            uint32_t* row = &bitmap.at(clipRect_.left, clipRect_.top + y);
            const uint32_t* saved = &record.bitmap[static_cast<size_t>(y) * static_cast<size_t>(w)];
            // A saved 0x00123456 becomes 0x00FFFFFF, while 0x80123456 is kept as it is.
            for (int x = 0; x < w; ++x)
                row[x] = (saved[x] >> 24) == 0 ? kTransparentWhite : saved[x];
        }
        MarkChanged(clipRect_);
        stale_ = clipRect_;
    }
    // The cutout has to go back together with the pixels, or it would still hold the undone stroke
    // when the next one is stamped.
    if (record.labels.size() == cutout_.Bytes()) {
        std::memcpy(cutout_.LabelData(), record.labels.data(), record.labels.size());
        std::memcpy(cutout_.ResultData(), record.results.data(), record.results.size());
    }
}

bool EdgeClipCore::IsClipReady() const {
    const size_t bytes = cutout_.Bytes();
    const uint8_t* results = cutout_.ResultData();
    // Looks only at the fourth byte of each four-byte pixel, and one nonzero value is enough. With
    // no results the loop never starts and the answer is false.
    for (size_t i = 3; i < bytes; i += 4)
        if (results[i] != 0)
            return true;
    return false;
}

// UpdateBitmap refreshes the snapshot before it writes, so the comparison is with the state before
// the latest update, or at a later SaveRect, and not with the initial cut.
bool EdgeClipCore::HasChanged() const {
    if (!hasSnapshot_)
        return true;  // nothing recorded to compare with: treat as changed
    const PixelView bitmap = Bitmap();
    const int w = clipRect_.Width(), h = clipRect_.Height();
    if (w <= 0 || h <= 0 || !bitmap)
        return false;
    if (snapshot_.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        return true;
    for (int y = 0; y < h; ++y)
        if (std::memcmp(&snapshot_[static_cast<size_t>(y) * static_cast<size_t>(w)],
                        &bitmap.at(clipRect_.left, clipRect_.top + y), static_cast<size_t>(w) * sizeof(uint32_t)) != 0)
            return true;
    return false;
}

void EdgeClipCore::SaveRect() {
    CopyClipRect(snapshot_);
    hasSnapshot_ = true;
    stale_ = ClipRect{};
}

void EdgeClipCore::RefreshSnapshot() {
    const PixelView bitmap = Bitmap();
    const int w = clipRect_.Width(), h = clipRect_.Height();
    // Without a snapshot of the right size there is nothing to patch, so the whole rectangle is
    // copied.
    if (!hasSnapshot_ || snapshot_.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
        CopyClipRect(snapshot_);
        hasSnapshot_ = true;
        stale_ = ClipRect{};
        return;
    }
    // Both rectangles are in bitmap coordinates, while the snapshot starts at the clip's corner:
    // clip left 50 and stale left 53 start the copy at column 3. An empty stale rectangle copies
    // nothing.
    const int left = std::max(stale_.left, clipRect_.left), top = std::max(stale_.top, clipRect_.top);
    const int right = std::min(stale_.right, clipRect_.right), bottom = std::min(stale_.bottom, clipRect_.bottom);
    for (int y = top; y < bottom; ++y)
        std::memcpy(&snapshot_[static_cast<size_t>(y - clipRect_.top) * static_cast<size_t>(w) +
                               static_cast<size_t>(left - clipRect_.left)],
                    &bitmap.at(left, y), static_cast<size_t>(std::max(right - left, 0)) * sizeof(uint32_t));
    stale_ = ClipRect{};
}

// Kept apart from stale_ because the two are emptied at different times: this one by
// TakeChangedRect, stale_ when the snapshot is brought up to date.
void EdgeClipCore::MarkChanged(const ClipRect& r) {
    changed_ = Union(changed_, r);
}

// The result is one bounding box, so two small changes far apart also report the area between
// them.
ClipRect EdgeClipCore::TakeChangedRect() {
    const ClipRect r = changed_;
    changed_ = ClipRect{};
    return r;
}

}  // namespace edge
