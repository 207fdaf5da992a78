// Eight-connected grid graph of the work region and its minimum s-t cut by the Boykov-Kolmogorov
// augmenting-path algorithm (search trees, growth, augmentation, adoption; timestamp and distance
// heuristics), specialised to a grid: neighbours come from one offset table, reverse edges from
// one reverse table, and a missing edge is a residual of -1.
//
// IMPORTANT: which of several minimum cuts is returned (and which nodes stay free) depends on the
// exact order of growth, of the active queue and of the orphan lists. Keep every order as it is.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "cutout_internal.h"

namespace cutout {

void GridGraph::Reset(int32_t height, int32_t width) {
    width_ = width;
    height_ = height;
    count_ = width * height;
    for (int k = 0; k < 8; ++k) {
        offset_[k] = kNeighbourDy[k] * width + kNeighbourDx[k];
    }
    const size_t n = static_cast<size_t>(count_);
    residual_.assign(n * 8, kNoEdge);
    terminal_.assign(n, 0.0f);
    parent_.assign(n, kParentFree);
    flags_.assign(n, 0);
    clock_.assign(n, Clock{0, 0});
    walk_.resize(n);
    // Offsets fit 16 bits for regions up to 32 766 pixels wide; wider ones look them up.
    hops_ = width + 1 <= std::numeric_limits<int16_t>::max();
    hop_.resize(hops_ ? n : 0);
    initialCursor_ = 0;
    appended_.clear();
    appendedHead_ = 0;
    frontOrphans_.clear();
    rearOrphans_.clear();
    rearHead_ = 0;
    path_.clear();
    current_ = -1;
    time_ = 0;
    solves_ = 0;
    flow_ = 0;
}

size_t GridGraph::CapacityBytes() const {
    return parent_.capacity() + flags_.capacity() + clock_.capacity() * sizeof(Clock) +
           (residual_.capacity() + terminal_.capacity()) * sizeof(float) +
           (appended_.capacity() + frontOrphans_.capacity() + rearOrphans_.capacity() + path_.capacity() +
            walk_.capacity()) *
               sizeof(int32_t) +
           hop_.capacity() * sizeof(int16_t);
}

int64_t GridGraph::EdgeCount() const {
    const int64_t w = width_;
    const int64_t h = height_;
    return (4 * h - 2) * (w - 1) + 2 * w * (h - 1);
}

void GridGraph::AddTerminalCapacity(int32_t i, float source, float sink) {
    float& r = TerminalResidual(i);
    if (r > 0) {
        source += r;
    } else {
        sink -= r;
    }
    flow_ += source < sink ? source : sink;
    r = source - sink;
}

inline void GridGraph::SetActive(int32_t i) {
    uint8_t& flags = flags_[static_cast<size_t>(i)];
    if (flags & kFlagActive) {
        return;
    }
    flags |= kFlagActive;
    appended_.push_back(i);
}

int32_t GridGraph::NextActive() {
    uint8_t* const flags = flags_.data();
    for (;;) {
        int32_t i = -1;
        while (initialCursor_ < count_) {
            const int32_t c = initialCursor_++;
            if (flags[c] & kFlagInitialQueue) {
                i = c;
                break;
            }
        }
        if (i < 0) {
            if (appendedHead_ == appended_.size()) {
                appended_.clear();
                appendedHead_ = 0;
                return -1;
            }
            i = appended_[appendedHead_++];
        }
        flags[i] &= static_cast<uint8_t>(~(kFlagActive | kFlagInitialQueue));
        if (parent_[static_cast<size_t>(i)] != kParentFree) {
            return i;
        }
    }
}

inline void GridGraph::SetOrphanFront(int32_t i) {
    parent_[static_cast<size_t>(i)] = kParentOrphan;
    flags_[static_cast<size_t>(i)] |= kFlagOrphan;
    frontOrphans_.push_back(i);
}

inline void GridGraph::SetOrphanRear(int32_t i) {
    parent_[static_cast<size_t>(i)] = kParentOrphan;
    flags_[static_cast<size_t>(i)] |= kFlagOrphan;
    rearOrphans_.push_back(i);
}

void GridGraph::Augment(int32_t sourceSide, int32_t sinkSide, int k) {
    // A local copy of the hop table's address: the byte stores to the parent and flag arrays
    // may alias anything, so a member would be read again after each of them.
    const int16_t* const hop = hops_ ? hop_.data() : nullptr;
    // k: direction from sourceSide to sinkSide. The two chains are walked once to find the
    // bottleneck and remembered (node, parent direction) for the push. The walks follow the
    // parent bytes only; the residuals they read are off the chain of dependent loads.
    const uint8_t* const parent = parent_.data();
    float* const residual = residual_.data();
    path_.clear();
    float bottleneck = residual[static_cast<size_t>(sourceSide) * 8 + static_cast<size_t>(k)];
    int32_t i = sourceSide;
    for (uint8_t p; (p = parent[i]) != kParentTerminal;) {
        const int32_t up = i + (hop != nullptr ? hop[i] : offset_[p]);
        bottleneck = std::min(bottleneck, residual[static_cast<size_t>(up) * 8 + static_cast<size_t>(kReverse[p])]);
        path_.push_back(i * 8 + p);
        i = up;
    }
    const int32_t sourceRoot = i;
    bottleneck = std::min(bottleneck, terminal_[static_cast<size_t>(i)]);
    const size_t sourceLength = path_.size();
    i = sinkSide;
    for (uint8_t p; (p = parent[i]) != kParentTerminal;) {
        bottleneck = std::min(bottleneck, residual[static_cast<size_t>(i) * 8 + p]);
        path_.push_back(i * 8 + p);
        i += hop != nullptr ? hop[i] : offset_[p];
    }
    const int32_t sinkRoot = i;
    bottleneck = std::min(bottleneck, -terminal_[static_cast<size_t>(i)]);

    residual[static_cast<size_t>(sinkSide) * 8 + static_cast<size_t>(kReverse[k])] += bottleneck;
    residual[static_cast<size_t>(sourceSide) * 8 + static_cast<size_t>(k)] -= bottleneck;
    const int32_t* const chain = path_.data();
    for (size_t n = 0; n < sourceLength; ++n) {
        const int32_t node = chain[n] >> 3;
        const int p = chain[n] & 7;
        residual[static_cast<size_t>(chain[n])] += bottleneck;
        float& down = residual[static_cast<size_t>(node + offset_[p]) * 8 + static_cast<size_t>(kReverse[p])];
        down -= bottleneck;
        if (down == 0.0f) {
            SetOrphanFront(node);
        }
    }
    float& sourceTerminal = terminal_[static_cast<size_t>(sourceRoot)];
    sourceTerminal -= bottleneck;
    if (sourceTerminal == 0.0f) {
        SetOrphanFront(sourceRoot);
    }
    for (size_t n = sourceLength; n < path_.size(); ++n) {
        const int32_t node = chain[n] >> 3;
        const int p = chain[n] & 7;
        residual[static_cast<size_t>(node + offset_[p]) * 8 + static_cast<size_t>(kReverse[p])] += bottleneck;
        float& up = residual[static_cast<size_t>(chain[n])];
        up -= bottleneck;
        if (up == 0.0f) {
            SetOrphanFront(node);
        }
    }
    float& sinkTerminal = terminal_[static_cast<size_t>(sinkRoot)];
    sinkTerminal += bottleneck;
    if (sinkTerminal == 0.0f) {
        SetOrphanFront(sinkRoot);
    }
    flow_ += bottleneck;
}

void GridGraph::ProcessOrphan(int32_t o) {
    const int16_t* const hop = hops_ ? hop_.data() : nullptr;  // local, as in Augment
    const size_t uo = static_cast<size_t>(o);
    uint8_t* const parent = parent_.data();
    const uint8_t* const flags = flags_.data();
    Clock* const clock = clock_.data();
    const float* const residual = residual_.data();
    const uint8_t tree = flags[uo] & kFlagSink;
    const float* own = &residual[uo * 8];
    const int32_t now = time_;
    int32_t* const walk = walk_.data();  // a parent chain has fewer nodes than the graph
    constexpr int32_t kInfiniteDistance = std::numeric_limits<int32_t>::max();
    int32_t bestDistance = kInfiniteDistance;
    int bestK = -1;
    for (int k = 0; k < 8; ++k) {
        // A sink-tree orphan needs residual toward its new parent; a missing edge (-1) fails that
        // test before its neighbour, outside the grid, is touched.
        if (tree ? !(own[k] > 0.0f) : own[k] == kNoEdge) {
            continue;
        }
        const int32_t n = o + offset_[k];
        const size_t un = static_cast<size_t>(n);
        if ((flags[un] & kFlagSink) != tree || parent[un] == kParentFree) {
            continue;
        }
        // A source-tree orphan needs residual from its new parent.
        if (!tree && !(residual[un * 8 + static_cast<size_t>(kReverse[k])] > 0.0f)) {
            continue;
        }
        // Walk to the root, or to a node whose distance is already known at this time,
        // remembering the nodes passed: they get their distances at this time afterwards.
        int32_t j = n;
        int32_t d = 0;
        int32_t* passed = walk;
        for (;;) {
            if (clock[j].timestamp == now) {
                d += clock[j].distance;
                break;
            }
            const uint8_t p = parent[j];
            ++d;
            if (p == kParentTerminal) {
                clock[j] = Clock{now, 1};
                break;
            }
            if (p == kParentOrphan) {
                d = kInfiniteDistance;
                break;
            }
            *passed++ = j;
            j += hop != nullptr ? hop[j] : offset_[p];
        }
        if (d < kInfiniteDistance) {
            if (d < bestDistance) {
                bestK = k;
                bestDistance = d;
            }
            for (const int32_t* q = walk; q != passed; ++q) {
                clock[*q] = Clock{now, d--};
            }
        }
    }
    flags_[uo] &= static_cast<uint8_t>(~kFlagOrphan);
    if (bestK >= 0) {
        parent[uo] = static_cast<uint8_t>(bestK);
        SetHop(o, bestK);
        clock[uo] = Clock{now, bestDistance + 1};
        return;
    }
    parent[uo] = kParentFree;
    for (int k = 0; k < 8; ++k) {
        if (own[k] == kNoEdge) {
            continue;
        }
        const int32_t n = o + offset_[k];
        const size_t un = static_cast<size_t>(n);
        if ((flags[un] & kFlagSink) != tree || parent[un] == kParentFree) {
            continue;
        }
        const float capacity = tree ? own[k] : residual[un * 8 + static_cast<size_t>(kReverse[k])];
        if (capacity > 0.0f) {
            SetActive(n);
        }
        if (parent[un] == kReverse[k]) {
            SetOrphanRear(n);
        }
    }
}

template <bool kSinkTree>
inline int GridGraph::Grow(int32_t i, int32_t& other) {
    uint8_t* const parent = parent_.data();
    uint8_t* const flags = flags_.data();
    Clock* const clock = clock_.data();
    const float* const residual = residual_.data();
    const size_t ui = static_cast<size_t>(i);
    const uint8_t tree = kSinkTree ? kFlagSink : 0;
    const float* own = &residual[ui * 8];
    const Clock ci = clock[ui];
    for (int k = 0; k < 8; ++k) {
        // A source-tree node grows along edges with residual left; a missing edge (-1) fails that
        // test before its neighbour, outside the grid, is touched.
        if (kSinkTree ? own[k] == kNoEdge : !(own[k] > 0.0f)) {
            continue;
        }
        const int32_t j = i + offset_[k];
        const size_t uj = static_cast<size_t>(j);
        const uint8_t pj = parent[uj];
        const bool sameTree = (flags[uj] & kFlagSink) == tree;
        // A neighbour of the same tree that would not be re-parented is skipped whatever the
        // capacity, so its residual is not read (the outcome is the same either way).
        if (pj != kParentFree && sameTree &&
            !(clock[uj].timestamp <= ci.timestamp && clock[uj].distance > ci.distance)) {
            continue;
        }
        // A sink-tree node grows against edges whose neighbour has residual toward it.
        if (kSinkTree && !(residual[uj * 8 + static_cast<size_t>(kReverse[k])] > 0.0f)) {
            continue;
        }
        if (pj == kParentFree) {
            flags[uj] = static_cast<uint8_t>((flags[uj] & ~kFlagSink) | tree);
            parent[uj] = static_cast<uint8_t>(kReverse[k]);
            SetHop(j, kReverse[k]);
            clock[uj] = Clock{ci.timestamp, ci.distance + 1};
            SetActive(j);
        } else if (!sameTree) {
            other = j;
            return k;
        } else {
            // Same tree and re-parented (the test above let it through).
            parent[uj] = static_cast<uint8_t>(kReverse[k]);
            SetHop(j, kReverse[k]);
            clock[uj] = Clock{ci.timestamp, ci.distance + 1};
        }
    }
    return -1;
}

float GridGraph::Solve(bool reuseTrees) {
    if (!reuseTrees) {
        initialCursor_ = 0;
        appended_.clear();
        appendedHead_ = 0;
        frontOrphans_.clear();
        rearOrphans_.clear();
        rearHead_ = 0;
        for (int32_t i = 0; i < count_; ++i) {
            const size_t u = static_cast<size_t>(i);
            clock_[u].timestamp = time_;
            const float r = terminal_[u];
            if (r > 0.0f) {
                flags_[u] = kFlagActive | kFlagInitialQueue;
                parent_[u] = kParentTerminal;
                clock_[u].distance = 1;
            } else if (r < 0.0f) {
                flags_[u] = kFlagSink | kFlagActive | kFlagInitialQueue;
                parent_[u] = kParentTerminal;
                clock_[u].distance = 1;
            } else {
                flags_[u] &= kFlagSink;
                parent_[u] = kParentFree;
            }
        }
    } else {
        // Tree reuse re-roots the nodes of the active queue and the marked nodes. A completed
        // solve leaves the queue empty and this library never marks a node, so only the clock
        // moves: the trees, and therefore the cut, stay as they are.
        ++time_;
    }
    current_ = -1;

    uint8_t* const parent = parent_.data();
    uint8_t* const flags = flags_.data();
    for (;;) {
        int32_t i = -1;
        if (current_ >= 0) {
            flags[current_] &= static_cast<uint8_t>(~kFlagActive);
            if (parent[current_] != kParentFree) {
                i = current_;
            }
        }
        if (i < 0) {
            i = NextActive();
            if (i < 0) {
                break;
            }
        }
        // Growth.
        const size_t ui = static_cast<size_t>(i);
        const uint8_t tree = flags[ui] & kFlagSink;
        int32_t other = -1;
        const int found = tree ? Grow<true>(i, other) : Grow<false>(i, other);
        ++time_;
        if (found < 0) {
            current_ = -1;
            continue;
        }
        // The current node carries its active flag while it is current, so adoption cannot queue
        // it a second time.
        flags[ui] |= kFlagActive;
        current_ = i;
        if (tree) {
            Augment(other, i, kReverse[found]);
        } else {
            Augment(i, other, found);
        }
        // Adoption: each front orphan alone, then everything it pushes to the rear, first in
        // first out.
        while (!frontOrphans_.empty()) {
            const int32_t first = frontOrphans_.back();
            frontOrphans_.pop_back();
            rearOrphans_.push_back(first);
            while (rearHead_ < rearOrphans_.size()) {
                ProcessOrphan(rearOrphans_[rearHead_++]);
            }
            rearOrphans_.clear();
            rearHead_ = 0;
        }
    }
    ++solves_;
    return flow_;
}

namespace {

// v = clamp(|colour difference|^2, 1, 16384) of every neighbour pair, by kind: horizontal pair
// (x, y)-(x+1, y) at x, y; vertical (x, y)-(x, y+1); diagonal (x, y)-(x+1, y+1); anti-diagonal
// (x+1, y)-(x, y+1), each at index y * w + x. Pairs that leave the region are left unset.
struct PairContrasts {
    std::vector<uint16_t> horizontal;
    std::vector<uint16_t> vertical;
    std::vector<uint16_t> diagonal;
    std::vector<uint16_t> antiDiagonal;
};

inline uint16_t Contrast(const uint8_t* a, const uint8_t* b) {
    int32_t sum = 0;
    for (int c = 0; c < 3; ++c) {
        const int32_t d = static_cast<int32_t>(a[c]) - static_cast<int32_t>(b[c]);
        sum += d * d;
    }
    return static_cast<uint16_t>(std::clamp(sum, 1, 16384));
}

void MeasureContrasts(const Plane& colour, PairContrasts& v) {
    const int32_t w = colour.width;
    const int32_t h = colour.height;
    const size_t n = colour.PixelCount();
    for (std::vector<uint16_t>* kind : {&v.horizontal, &v.vertical, &v.diagonal, &v.antiDiagonal}) {
        kind->assign(n, 0);
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = colour.At(0, y);
        const uint8_t* below = y + 1 < h ? colour.At(0, y + 1) : nullptr;
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int32_t x = 0; x + 1 < w; ++x) {
            v.horizontal[i + x] = Contrast(row + x * 3, row + (x + 1) * 3);
        }
        if (below == nullptr) {
            continue;
        }
        for (int32_t x = 0; x < w; ++x) {
            v.vertical[i + x] = Contrast(row + x * 3, below + x * 3);
        }
        for (int32_t x = 0; x + 1 < w; ++x) {
            v.diagonal[i + x] = Contrast(row + x * 3, below + (x + 1) * 3);
            v.antiDiagonal[i + x] = Contrast(row + (x + 1) * 3, below + x * 3);
        }
    }
}

// beta = 1 / (2 S / N). S is a single-precision sum whose order is part of the definition:
// horizontal pairs row by row, vertical pairs column by column, then row by row each diagonal
// pair followed by its anti-diagonal pair.
float BetaOf(const PairContrasts& v, int32_t w, int32_t h) {
    float s = 0.0f;
    for (int32_t y = 0; y < h; ++y) {
        const uint16_t* row = &v.horizontal[static_cast<size_t>(y) * w];
        for (int32_t x = 0; x + 1 < w; ++x) {
            s += static_cast<float>(row[x]);
        }
    }
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y + 1 < h; ++y) {
            s += static_cast<float>(v.vertical[static_cast<size_t>(y) * w + x]);
        }
    }
    for (int32_t y = 0; y + 1 < h; ++y) {
        const size_t i = static_cast<size_t>(y) * w;
        for (int32_t x = 0; x + 1 < w; ++x) {
            s += static_cast<float>(v.diagonal[i + x]);
            s += static_cast<float>(v.antiDiagonal[i + x]);
        }
    }
    const int64_t pairs = static_cast<int64_t>(2 * h - 1) * (w - 1) + static_cast<int64_t>(w) * (h - 1);
    if (pairs == 0) {
        return 0.0f;  // a single node has no neighbour weights to scale
    }
    return static_cast<float>(1.0 / (2.0 * static_cast<double>(s) / static_cast<double>(pairs)));
}

}  // namespace

float NeighbourBeta(const Plane& workColour) {
    PairContrasts v;
    MeasureContrasts(workColour, v);
    return BetaOf(v, workColour.width, workColour.height);
}

float SetNeighbourWeights(const Plane& workColour, GridGraph& graph, float smoothness) {
    const int32_t w = workColour.width;
    const int32_t h = workColour.height;
    PairContrasts v;
    MeasureContrasts(workColour, v);
    const float beta = BetaOf(v, w, h);
    // The weight depends only on v (1..16384) and most regions have few distinct values: each
    // value that occurs is weighted once, with the same single-precision operations, before the
    // residuals are written from the table.
    std::vector<float> weightOf(16385, 0.0f);
    std::vector<uint8_t> occurs(16385, 0);
    for (const std::vector<uint16_t>* kind : {&v.horizontal, &v.vertical, &v.diagonal, &v.antiDiagonal}) {
        for (const uint16_t contrast : *kind) {
            occurs[contrast] = 1;
        }
    }
    for (size_t contrast = 1; contrast < occurs.size(); ++contrast) {
        if (occurs[contrast]) {
            weightOf[contrast] = smoothness * ExpF(-beta * static_cast<float>(contrast));
        }
    }
    auto weight = [&weightOf](uint16_t contrast) { return weightOf[contrast]; };
    // Each node's eight residuals in one go (the pair of directions k and reverse(k) shares
    // one weight), and the hard-constraint weight K: the largest sum, in direction order, of a
    // node's positive residuals.
    float hardWeight = 0.0f;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const bool left = x > 0;
            const bool right = x + 1 < w;
            const bool up = y > 0;
            const bool down = y + 1 < h;
            float r[8];
            r[0] = up && left ? weight(v.diagonal[i - w - 1]) : kNoEdge;
            r[1] = up ? weight(v.vertical[i - w]) : kNoEdge;
            r[2] = up && right ? weight(v.antiDiagonal[i - w]) : kNoEdge;
            r[3] = right ? weight(v.horizontal[i]) : kNoEdge;
            r[4] = down && right ? weight(v.diagonal[i]) : kNoEdge;
            r[5] = down ? weight(v.vertical[i]) : kNoEdge;
            r[6] = down && left ? weight(v.antiDiagonal[i - 1]) : kNoEdge;
            r[7] = left ? weight(v.horizontal[i - 1]) : kNoEdge;
            float* out = graph.Residuals(static_cast<int32_t>(i));
            float sum = 0.0f;
            for (int k = 0; k < 8; ++k) {
                out[k] = r[k];
                if (r[k] > 0.0f) {
                    sum += r[k];
                }
            }
            hardWeight = std::max(hardWeight, sum);
        }
    }
    return hardWeight;
}

void SetTerminalWeights(const Plane& workColour,
                        const Plane& workTrimap,
                        GridGraph& graph,
                        const Mixture& foreground,
                        const Mixture& background,
                        float hardWeight) {
    const size_t pixels = workTrimap.PixelCount();
    for (size_t p = 0; p < pixels; ++p) {
        const int32_t i = static_cast<int32_t>(p);
        const uint8_t t = workTrimap.data[p];
        if (t == 255) {
            graph.AddTerminalCapacity(i, hardWeight, 0.0f);
        } else if (t == 0) {
            graph.AddTerminalCapacity(i, 0.0f, hardWeight);
        } else {
            const uint8_t* colour = workColour.data.data() + p * 3;
            const float pf = std::max(MixtureDensity(foreground, colour), kDensityFloor);
            const float pb = std::max(MixtureDensity(background, colour), kDensityFloor);
            graph.TerminalResidual(i) = (pf - pb) / (pf + pb);
        }
    }
}

float SolveMaxFlow(GridGraph& graph, bool reuseTrees) {
    return graph.Solve(reuseTrees);
}

void LabelFromCut(Plane& workMask, const Plane& workTrimap, GridGraph& graph, bool firstRepetition, int32_t mode) {
    SolveMaxFlow(graph, !firstRepetition);
    const size_t pixels = workTrimap.PixelCount();
    for (size_t p = 0; p < pixels; ++p) {
        const uint8_t t = workTrimap.data[p];
        uint8_t& m = workMask.data[p];
        if (t == 0 || t == 255) {
            m = t;
            continue;
        }
        const int32_t i = static_cast<int32_t>(p);
        const bool free = graph.Parent(i) == kParentFree;
        const bool sinkSide = !free && (graph.Flags(i) & kFlagSink) != 0;
        switch (mode) {
            case 0:
                m = sinkSide ? 0 : 255;
                break;
            case 1:
                if (!sinkSide) {
                    m = 255;
                }
                break;
            case 2:
                if (sinkSide || free) {
                    m = 0;
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace cutout
