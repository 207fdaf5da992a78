// Internal interface of the segmentation steps. Exposed to the unit tests, the fuzzer and the
// benchmark through the static library; not part of the exported interface.
#ifndef CUTOUT_INTERNAL_H
#define CUTOUT_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cutout.h"

namespace cutout {

// A working buffer of 1 or 3 bytes per pixel, row-major. Owned, freed with the object.
struct Plane {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 1;
    std::vector<uint8_t> data;

    Plane() = default;
    Plane(int32_t w, int32_t h, int32_t ch) { Allocate(w, h, ch); }
    void Allocate(int32_t w, int32_t h, int32_t ch) {
        width = w;
        height = h;
        channels = ch;
        data.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(ch), 0);
    }
    size_t PixelCount() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    uint8_t* At(int32_t x, int32_t y) { return data.data() + (static_cast<size_t>(y) * width + x) * channels; }
    const uint8_t* At(int32_t x, int32_t y) const {
        return data.data() + (static_cast<size_t>(y) * width + x) * channels;
    }
};

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

// Read-only view of one or three channels inside a larger interleaved buffer (for instance the
// label byte of the caller's 4-byte pixels), optionally passed through a value map. Lets the
// steps read the caller's buffers in place instead of copying whole images.
struct SourceView {
    const uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    size_t rowStride = 0;     // bytes
    int32_t pixelStride = 1;  // bytes
    int32_t channels = 1;
    const uint8_t* map = nullptr;  // 256 entries, or null

    const uint8_t* Pixel(int32_t x, int32_t y) const {
        return data + static_cast<size_t>(y) * rowStride + static_cast<size_t>(x) * pixelStride;
    }
    uint8_t Value(int32_t x, int32_t y, int32_t channel = 0) const {
        const uint8_t v = Pixel(x, y)[channel];
        return map != nullptr ? map[v] : v;
    }
    static SourceView Of(const Plane& plane) {
        SourceView v;
        v.data = plane.data.data();
        v.width = plane.width;
        v.height = plane.height;
        v.rowStride = static_cast<size_t>(plane.width) * plane.channels;
        v.pixelStride = plane.channels;
        v.channels = plane.channels;
        return v;
    }
};

// ---- float arithmetic that is the same on every build -------------------------------------
// exp and log rounded to single precision from a double evaluation that uses only IEEE basic
// operations, so the results do not depend on the C runtime's libm.
float ExpF(float x);
float LogF(float x);

// ---- driver and work region ---------------------------------------------------------------
// Whether DoCutout can run with these parameters at all (see DoCutout for the rule).
bool ParamsUsable(const CutoutParams& params);

struct WorkRegion {
    Plane colour;  // 3 bytes
    Plane trimap;  // 0, 128, 255
    Plane mask;
};
// Returns false when there is no unknown pixel (rect.x/y then hold W/H).
bool PrepareWorkRegion(const SourceView& colour,
                       const SourceView& trimap,
                       const SourceView& mask,
                       WorkRegion& work,
                       Rect& rect,
                       int32_t cropMargin,
                       bool reduce,
                       int32_t maxWorkSize);
bool PrepareWorkRegion(const Plane& colour,
                       const Plane& trimap,
                       const Plane& mask,
                       WorkRegion& work,
                       Rect& rect,
                       int32_t cropMargin,
                       bool reduce,
                       int32_t maxWorkSize);
// Box averaging to the destination's preset width and height (channels taken from source).
void ShrinkImage(const Plane& source, Plane& destination);
void ShrinkMask(const Plane& source, Plane& destination);
void PasteMask(const Plane& workMask, Plane& mask, const Rect& rect, bool reduce);
// Storage of the component labelling, kept by the caller between calls.
struct RegionScratch {
    std::vector<int32_t> root;
    std::vector<int32_t> size;
    std::vector<uint8_t> touchesHard;
    std::vector<uint8_t> newValue;
};
void RemoveSmallRegions(Plane& workMask,
                        const Plane& workTrimap,
                        int32_t foregroundIslandDivisor,
                        int32_t backgroundHoleDivisor,
                        RegionScratch& scratch);
void RemoveSmallRegions(Plane& workMask,
                        const Plane& workTrimap,
                        int32_t foregroundIslandDivisor,
                        int32_t backgroundHoleDivisor);

// ---- colour models ------------------------------------------------------------------------
struct Component {
    float mean[3] = {0, 0, 0};
    float weight = 1.0f;
    float logNorm = 0;
    float inverseCovariance[3][3] = {};
    float covariance[3][3] = {};
};
using Mixture = std::vector<Component>;

struct Sample {
    uint8_t c[3];
};

void LearnColourModels(const Plane& workColour,
                       const Plane& workTrimap,
                       int32_t foregroundComponents,
                       int32_t backgroundComponents,
                       int32_t maxSamples,
                       Mixture& foreground,
                       Mixture& background);
// The samples the learning step keeps for one class (value 0: background; anything else:
// foreground), in the order it keeps them.
std::vector<Sample> CollectSamples(const Plane& workColour,
                                   const Plane& workTrimap,
                                   bool background,
                                   int32_t maxSamples);
void SplitIntoComponents(Sample* samples, int32_t count, int32_t maxComponents, Mixture& mixture);
void FitComponent(const Sample* samples,
                  int32_t count,
                  Component& component,
                  float& splitScore,
                  float splitDirection[3]);
// Descending eigenvalue order of a diagonal, with the fixed tie rules of the comparison network.
void OrderEigenvalues(const float diagonal[3], int order[3]);
float ComponentDensity(const Component& component, const uint8_t colour[3]);
float MixtureDensity(const Mixture& mixture, const uint8_t colour[3]);

// ---- grid graph and minimum cut -------------------------------------------------------------
constexpr uint8_t kParentTerminal = 253;
constexpr uint8_t kParentOrphan = 254;
constexpr uint8_t kParentFree = 255;
constexpr uint8_t kFlagSink = 1;
constexpr uint8_t kFlagActive = 2;
constexpr uint8_t kFlagOrphan = 4;
constexpr uint8_t kFlagMarked = 8;
constexpr uint8_t kFlagInitialQueue = 16;  // queued by the fresh start and not yet taken
constexpr float kNoEdge = -1.0f;
constexpr float kDensityFloor = 1.1920929e-7f;

// Neighbour k: (dx, dy) and the direction back from the neighbour.
constexpr int kNeighbourDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kNeighbourDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr int kReverse[8] = {4, 5, 6, 7, 0, 1, 2, 3};

// The graph keeps its node records as parallel arrays. The parent chains that augmentation and
// adoption walk are read from a byte per node, so the walks stay in cache; the timestamp and
// distance of the distance heuristic sit together in eight bytes.
//
// A graph can be rebuilt for another size with Reset, which keeps the arrays' storage: the
// segmentation reuses one graph from call to call.
class GridGraph {
public:
    GridGraph() = default;
    GridGraph(int32_t height, int32_t width) { Reset(height, width); }
    // Every node free, no edges, counters and flow 0, as a new graph.
    void Reset(int32_t height, int32_t width);
    // Bytes held by the node arrays and queues (for the caller's cache limit).
    size_t CapacityBytes() const;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int64_t EdgeCount() const;
    int32_t Offset(int k) const { return offset_[k]; }
    int32_t NodeCount() const { return count_; }

    // Residual capacity of the edge from node i to its neighbour k; kNoEdge outside the grid.
    float& Residual(int32_t i, int k) { return residual_[static_cast<size_t>(i) * 8 + static_cast<size_t>(k)]; }
    float Residual(int32_t i, int k) const { return residual_[static_cast<size_t>(i) * 8 + static_cast<size_t>(k)]; }
    float* Residuals(int32_t i) { return &residual_[static_cast<size_t>(i) * 8]; }
    // > 0: residual capacity from the source; < 0: to the sink.
    float& TerminalResidual(int32_t i) { return terminal_[static_cast<size_t>(i)]; }
    float TerminalResidual(int32_t i) const { return terminal_[static_cast<size_t>(i)]; }
    uint8_t Parent(int32_t i) const { return parent_[static_cast<size_t>(i)]; }
    uint8_t Flags(int32_t i) const { return flags_[static_cast<size_t>(i)]; }

    // Adds terminal capacities by the max-flow's terminal rule.
    void AddTerminalCapacity(int32_t i, float source, float sink);
    float Solve(bool reuseTrees);
    float Flow() const { return flow_; }
    int32_t SolveCount() const { return solves_; }

private:
    struct Clock {
        int32_t timestamp;  // time at which the distance was last known to be correct
        int32_t distance;   // edges to the terminal along the parent chain
    };

    void SetActive(int32_t i);
    int32_t NextActive();
    void SetOrphanFront(int32_t i);
    void SetOrphanRear(int32_t i);
    // Growth from node i: the direction of a path found (other: the node across it), or -1.
    template <bool kSinkTree>
    int Grow(int32_t i, int32_t& other);
    void Augment(int32_t sourceSide, int32_t sinkSide, int k);
    // The index offset from a node to its parent (0-7) is kept per node: the walks of
    // augmentation and adoption chain one parent after the other, and reading the offset there
    // saves the table look-up in each link of that chain. Set wherever a parent direction is.
    void SetHop(int32_t i, int p) {
        if (hops_) {
            hop_[static_cast<size_t>(i)] = static_cast<int16_t>(offset_[p]);
        }
    }
    void ProcessOrphan(int32_t o);

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t count_ = 0;
    int32_t offset_[8] = {};
    std::vector<uint8_t> parent_;  // 0-7 neighbour, kParentTerminal, kParentOrphan, kParentFree
    std::vector<uint8_t> flags_;   // kFlagSink, kFlagActive, kFlagOrphan, kFlagMarked, kFlagInitialQueue
    std::vector<Clock> clock_;
    std::vector<float> residual_;  // 8 per node
    std::vector<float> terminal_;
    // Active queue, first in first out: the fresh start queues every terminal node in raster
    // order (taken by a cursor, marked kFlagInitialQueue), every later node is appended after
    // them. Orphans: the front list is a stack, the rear list first in first out.
    int32_t initialCursor_ = 0;
    std::vector<int32_t> appended_;
    size_t appendedHead_ = 0;
    std::vector<int32_t> frontOrphans_;
    std::vector<int32_t> rearOrphans_;
    size_t rearHead_ = 0;
    std::vector<int32_t> path_;  // augmenting path: node * 8 + parent direction
    std::vector<int32_t> walk_;  // the nodes an adoption walk passed, one per node
    std::vector<int16_t> hop_;   // offset to the parent, valid where the parent is a neighbour
    bool hops_ = false;
    int32_t current_ = -1;
    int32_t time_ = 0;
    int32_t solves_ = 0;
    float flow_ = 0;
};

float SetNeighbourWeights(const Plane& workColour, GridGraph& graph, float smoothness);
// beta of the neighbour weights for a work colour image (exposed for tests).
float NeighbourBeta(const Plane& workColour);
void SetTerminalWeights(const Plane& workColour,
                        const Plane& workTrimap,
                        GridGraph& graph,
                        const Mixture& foreground,
                        const Mixture& background,
                        float hardWeight);
float SolveMaxFlow(GridGraph& graph, bool reuseTrees);
void LabelFromCut(Plane& workMask, const Plane& workTrimap, GridGraph& graph, bool firstRepetition, int32_t mode);

// ---- alpha border ---------------------------------------------------------------------------
void MarkBorderBand(Plane& trimap, int32_t passes, const Rect& region);
void MatteBorder(const Plane& image, Plane& alpha, const Plane& trimap, Plane& estimate);
// The alpha border's results kept per band pixel (band map != 0) of a window: alpha of the
// unknown pixels (band 255) and their estimated colour. Known pixels take their trimap value as
// alpha and their input colour as estimate. Window rules as for MatteBorderWindow.
// One int32 per window pixel, valid only where written. Grown with new[] and never filled, so
// the pages of a large window that are never written are never touched either.
struct IndexBuffer {
    std::unique_ptr<int32_t[]> data;
    size_t capacity = 0;

    void Reserve(size_t n) {
        if (n > capacity) {
            data.reset();
            capacity = 0;
            data.reset(new int32_t[n]);
            capacity = n;
        }
    }
    int32_t& operator[](size_t i) { return data[i]; }
    const int32_t& operator[](size_t i) const { return data[i]; }
};

struct BandMatte {
    Plane band;                     // 255 unknown, 128 known next to unknown, 0 elsewhere
    IndexBuffer index;              // band pixel index per window pixel, valid only where band != 0
    std::vector<uint8_t> alpha;     // per band pixel
    std::vector<uint8_t> estimate;  // 3 per band pixel
};
struct BandQueueEntry {
    int32_t pixel;  // band index
    int32_t cost;
};
struct BandLink {
    int32_t to;    // band index of an unknown neighbour
    int32_t step;  // cost of the step to it
};
struct BucketEntry {
    int32_t pixel;  // band index
    int32_t next;   // next entry of the same bucket, or -1
};
// Storage of the alpha border's passes, kept by the caller between calls.
struct BandScratch {
    std::vector<int32_t> unknown;    // window index of every unknown pixel
    std::vector<int32_t> pixels;     // window index of every band pixel, raster order
    std::vector<uint8_t> smoothed;   // 3 per band pixel
    std::vector<int32_t> linkStart;  // per band pixel, into links
    std::vector<BandLink> links;
    std::vector<BucketEntry> buckets;
    std::vector<int32_t> foregroundDistance;
    std::vector<int32_t> backgroundDistance;
    std::vector<uint8_t> foregroundColour;
    std::vector<BandQueueEntry> queue;
};
void ComputeBandMatte(const SourceView& image,
                      const Rect& window,
                      const Plane& trimap,
                      BandMatte& matte,
                      BandScratch& scratch);
// The same on the window of an image of imageWidth x imageHeight (the image view covers the whole
// image; trimap, alpha and estimate cover the window). Exact when no trimap-128 pixel lies within
// two pixels of the window's edge, except at the image's own edge.
void MatteBorderWindow(const SourceView& image, const Rect& window, const Plane& trimap, Plane& alpha, Plane& estimate);
void SmoothBand(const Plane& source, Plane& destination, const Plane& band);
void BuildBandMap(const Plane& trimap, Plane& band);
// Geodesic distances from the seeds (trimap == seedValue, band == 128) through trimap-128 pixels
// of the smoothed image; carried colours go to colours when it is not null.
void GeodesicDistances(const Plane& trimap,
                       const Plane& band,
                       const Plane& smoothed,
                       uint8_t seedValue,
                       std::vector<int32_t>& distance,
                       Plane* colours);
void SigmoidTable(uint8_t table[256]);

// ---- working buffers kept between calls ---------------------------------------------------
// Everything a call allocates in proportion to the image or the work region. Every step writes
// what it later reads, so a call's results never depend on what a workspace held before.
struct Workspace {
    WorkRegion work;
    GridGraph graph;
    Mixture foreground;
    Mixture background;
    RegionScratch regions;
    Plane rectMask;  // the new mask of the work rectangle
    Plane windowTrimap;
    BandMatte matte;
    BandScratch band;

    // Bytes held, for the limit on what is kept after a call.
    size_t CapacityBytes() const;
};

// Status: 0 done, 1 empty image, 2 no unknown pixel. On 0, workspace.rectMask holds the new mask
// of the work rectangle (w x h); every pixel outside it is hard and its mask is its trimap value.
int32_t SegmentCutout(const CutoutParams& params,
                      const SourceView& colour,
                      const SourceView& trimap,
                      const SourceView& mask,
                      Rect& rect,
                      Workspace& workspace);

}  // namespace cutout

#endif
