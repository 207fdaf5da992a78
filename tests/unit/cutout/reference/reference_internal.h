// The reference implementation: the library's steps written the straightforward way, one pass
// per definition, over the whole image. The tests and the benchmark compare the library's
// optimised paths with it byte for byte.
#ifndef CUTOUT_REFERENCE_INTERNAL_H
#define CUTOUT_REFERENCE_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cutout.h"

namespace cutout_reference {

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

// ---- float arithmetic that is the same on every build -------------------------------------
// exp and log as the float nearest to the true value, from an extended-precision evaluation of
// the reference's own (no dependence on the C runtime's libm).
float ExpF(float x);
float LogF(float x);

// ---- driver and work region ---------------------------------------------------------------
int32_t DoCutout(CutoutImage* labelImage, CutoutImage* resultImage, const CutoutParams* params);

// Whether DoCutout can run with these parameters at all (see DoCutout for the rule).
bool ParamsUsable(const CutoutParams& params);

// Status: 0 done, 1 empty image, 2 no unknown pixel.
int32_t SegmentCutout(const CutoutParams& params, const Plane& colour, const Plane& trimap, Plane& mask, Rect& rect);

struct WorkRegion {
    Plane colour;  // 3 bytes
    Plane trimap;  // 0, 128, 255
    Plane mask;
};
// Returns false when there is no unknown pixel (rect.x/y then hold W/H).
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

void LearnColourModels(const Plane& workColour,
                       const Plane& workTrimap,
                       int32_t foregroundComponents,
                       int32_t backgroundComponents,
                       int32_t maxSamples,
                       Mixture& foreground,
                       Mixture& background);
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
constexpr float kNoEdge = -1.0f;
constexpr float kDensityFloor = 1.1920929e-7f;

// Neighbour k: (dx, dy) and the direction back from the neighbour.
constexpr int kNeighbourDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kNeighbourDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr int kReverse[8] = {4, 5, 6, 7, 0, 1, 2, 3};

struct GraphNode {
    int32_t nextOrphan;
    int32_t nextActive;
    int32_t timestamp;
    int32_t distance;
    float terminalResidual;  // > 0: from the source; < 0: to the sink
    float residual[8];       // toward neighbour k; kNoEdge outside the grid
    uint8_t flags;
    uint8_t parent;  // 0-7 neighbour, or kParentTerminal / kParentOrphan / kParentFree
};

class GridGraph {
public:
    GridGraph(int32_t height, int32_t width);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int64_t EdgeCount() const;
    int32_t Offset(int k) const { return offset_[k]; }
    GraphNode& Node(int32_t i) { return nodes_[static_cast<size_t>(i)]; }
    const GraphNode& Node(int32_t i) const { return nodes_[static_cast<size_t>(i)]; }
    int32_t NodeCount() const { return static_cast<int32_t>(nodes_.size()); }
    // Adds terminal capacities by the max-flow's terminal rule.
    void AddTerminalCapacity(int32_t i, float source, float sink);
    float Solve(bool reuseTrees);
    float Flow() const { return flow_; }
    int32_t SolveCount() const { return solves_; }

private:
    void SetActive(int32_t i);
    int32_t NextActive();
    void SetOrphanFront(int32_t i);
    void SetOrphanRear(int32_t i);
    void Augment(int32_t sourceSide, int32_t sinkSide, int k);
    void ProcessOrphan(int32_t o);

    int32_t width_;
    int32_t height_;
    int32_t offset_[8];
    std::vector<GraphNode> nodes_;
    int32_t activeHead_ = -1;
    int32_t activeTail_ = -1;
    int32_t frontOrphans_ = -1;
    int32_t rearHead_ = -1;
    int32_t rearTail_ = -1;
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

}  // namespace cutout_reference

#endif
