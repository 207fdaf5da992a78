#pragma once
// The Edge clip's two pixel buffers and the calls into the segmentation library: stamping brush
// segments into the labels, running the library over the marked part, clearing what lies
// outside a closed lasso. Window-free: the clip bitmap comes in as a PixelView and the library
// as a function pointer (null when it is missing).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/ClipGeometry.h"
#include "base/PixelView.h"
#include "cutout.h"
#include "snipora/logic/EdgeSettings.h"

namespace edge {

using DoCutoutFn = int32_t(CUTOUT_CALL*)(CutoutImage*, CutoutImage*, const CutoutParams*);

// Inclusive corners in crop coordinates. A rectangle with min > max holds nothing.
struct EdgeRect {
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool operator==(const EdgeRect&) const = default;
};

// The parameter block of every run (the library's tuning for the Edge clip).
CutoutParams MakeCutoutParams(const EdgeClipSettings& settings);

class CCutoutWrapper {
public:
    explicit CCutoutWrapper(DoCutoutFn doCutout = nullptr) : doCutout_(doCutout) {}
    ~CCutoutWrapper();  // the images' storage goes to SpareBuffers
    CCutoutWrapper(const CCutoutWrapper&) = delete;
    CCutoutWrapper& operator=(const CCutoutWrapper&) = delete;

    void SetLibrary(DoCutoutFn doCutout) { doCutout_ = doCutout; }
    bool HasLibrary() const { return doCutout_ != nullptr; }
    void SetSettings(const EdgeClipSettings& settings) { settings_ = settings; }
    const EdgeClipSettings& Settings() const { return settings_; }

    // Both images from the crop of the bitmap (its R, G, B): labels 192 (computed foreground),
    // alpha 255. The crop must lie inside the bitmap; false and nothing changed otherwise.
    // Throws std::bad_alloc with nothing changed.
    bool Fill(const PixelView& bitmap, const ClipRect& crop);
    void Clear();

    // Stamps the segment (crop coordinates) with the current brush: the core gets the brush's
    // label (and alpha for the two user labels), the update ring and the iParam ring become
    // unknown. A segment with an endpoint outside the crop is ignored.
    void StampSegment(int x0, int y0, int x1, int y1, int iParam);
    // Runs the library (when present) and returns the rectangle it may have changed: the
    // unknown pixels' bounding box widened by the alpha border and the library's margin.
    EdgeRect RunCutout();
    // Everything reachable from the crop's border without crossing a user-background label
    // becomes computed background with alpha 0. Throws std::bad_alloc with nothing changed.
    void ClearOutside();

    int Width() const { return label_.width; }
    int Height() const { return label_.height; }
    bool Empty() const { return label_.width == 0; }
    size_t Bytes() const { return labels_.size(); }
    uint8_t* LabelData() { return labels_.data(); }
    uint8_t* ResultData() { return results_.data(); }
    const uint8_t* LabelData() const { return labels_.data(); }
    const uint8_t* ResultData() const { return results_.data(); }
    uint8_t Label(int x, int y) const { return labels_[Index(x, y) + 3]; }
    uint8_t Alpha(int x, int y) const { return results_[Index(x, y) + 3]; }
    // The result pixel as 0xAARRGGBB.
    uint32_t ResultArgb(int x, int y) const {
        const uint8_t* p = &results_[Index(x, y)];
        return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
               static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    // For tests: sets a label directly.
    void SetLabel(int x, int y, uint8_t label) { labels_[Index(x, y) + 3] = label; }

private:
    size_t Index(int x, int y) const {
        return (static_cast<size_t>(y) * static_cast<size_t>(label_.width) + static_cast<size_t>(x)) * 4;
    }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < label_.width && y < label_.height; }

    std::vector<uint8_t> labels_;
    std::vector<uint8_t> results_;
    CutoutImage label_{};
    CutoutImage result_{};
    EdgeClipSettings settings_{};
    DoCutoutFn doCutout_ = nullptr;
};

}  // namespace edge
