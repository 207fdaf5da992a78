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

GridGraph::GridGraph(int32_t height, int32_t width) : width_(width), height_(height), count_(width * height) {
    for (int k = 0; k < 8; ++k) {
        offset_[k] = kNeighbourDy[k] * width + kNeighbourDx[k];
    }
    const size_t n = static_cast<size_t>(count_);
    residual_.assign(n * 8, kNoEdge);
    terminal_.assign(n, 0.0f);
    state_.assign(n, NodeState{0, 0, kParentFree, 0});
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

void GridGraph::SetActive(int32_t i) {
    uint8_t& flags = state_[static_cast<size_t>(i)].flags;
    if (flags & kFlagActive) {
        return;
    }
    flags |= kFlagActive;
    appended_.push_back(i);
}

int32_t GridGraph::NextActive() {
    for (;;) {
        int32_t i = -1;
        while (initialCursor_ < count_) {
            const int32_t c = initialCursor_++;
            if (state_[static_cast<size_t>(c)].flags & kFlagInitialQueue) {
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
        NodeState& n = state_[static_cast<size_t>(i)];
        n.flags &= static_cast<uint8_t>(~(kFlagActive | kFlagInitialQueue));
        if (n.parent != kParentFree) {
            return i;
        }
    }
}

void GridGraph::SetOrphanFront(int32_t i) {
    NodeState& n = state_[static_cast<size_t>(i)];
    n.parent = kParentOrphan;
    n.flags |= kFlagOrphan;
    frontOrphans_.push_back(i);
}

void GridGraph::SetOrphanRear(int32_t i) {
    NodeState& n = state_[static_cast<size_t>(i)];
    n.parent = kParentOrphan;
    n.flags |= kFlagOrphan;
    rearOrphans_.push_back(i);
}

void GridGraph::Augment(int32_t sourceSide, int32_t sinkSide, int k) {
    // k: direction from sourceSide to sinkSide. The two chains are walked once to find the
    // bottleneck and remembered (node, parent direction) for the push.
    std::vector<int32_t>& chain = path_;
    chain.clear();
    float bottleneck = Residual(sourceSide, k);
    int32_t i = sourceSide;
    for (;;) {
        const uint8_t p = state_[static_cast<size_t>(i)].parent;
        if (p == kParentTerminal) {
            break;
        }
        const int32_t parent = i + offset_[p];
        bottleneck = std::min(bottleneck, Residual(parent, kReverse[p]));
        chain.push_back(i * 8 + p);
        i = parent;
    }
    const int32_t sourceRoot = i;
    bottleneck = std::min(bottleneck, TerminalResidual(i));
    const size_t sourceLength = chain.size();
    i = sinkSide;
    for (;;) {
        const uint8_t p = state_[static_cast<size_t>(i)].parent;
        if (p == kParentTerminal) {
            break;
        }
        bottleneck = std::min(bottleneck, Residual(i, p));
        chain.push_back(i * 8 + p);
        i += offset_[p];
    }
    const int32_t sinkRoot = i;
    bottleneck = std::min(bottleneck, -TerminalResidual(i));

    Residual(sinkSide, kReverse[k]) += bottleneck;
    Residual(sourceSide, k) -= bottleneck;
    for (size_t n = 0; n < sourceLength; ++n) {
        const int32_t node = chain[n] >> 3;
        const int p = chain[n] & 7;
        Residual(node, p) += bottleneck;
        float& down = Residual(node + offset_[p], kReverse[p]);
        down -= bottleneck;
        if (down == 0.0f) {
            SetOrphanFront(node);
        }
    }
    TerminalResidual(sourceRoot) -= bottleneck;
    if (TerminalResidual(sourceRoot) == 0.0f) {
        SetOrphanFront(sourceRoot);
    }
    for (size_t n = sourceLength; n < chain.size(); ++n) {
        const int32_t node = chain[n] >> 3;
        const int p = chain[n] & 7;
        Residual(node + offset_[p], kReverse[p]) += bottleneck;
        float& up = Residual(node, p);
        up -= bottleneck;
        if (up == 0.0f) {
            SetOrphanFront(node);
        }
    }
    TerminalResidual(sinkRoot) += bottleneck;
    if (TerminalResidual(sinkRoot) == 0.0f) {
        SetOrphanFront(sinkRoot);
    }
    flow_ += bottleneck;
}

void GridGraph::ProcessOrphan(int32_t o) {
    const size_t uo = static_cast<size_t>(o);
    const uint8_t tree = state_[uo].flags & kFlagSink;
    const float* own = &residual_[uo * 8];
    constexpr int32_t kInfiniteDistance = std::numeric_limits<int32_t>::max();
    int32_t bestDistance = kInfiniteDistance;
    int bestK = -1;
    for (int k = 0; k < 8; ++k) {
        if (own[k] == kNoEdge) {
            continue;
        }
        const int32_t n = o + offset_[k];
        const size_t un = static_cast<size_t>(n);
        if ((state_[un].flags & kFlagSink) != tree || state_[un].parent == kParentFree) {
            continue;
        }
        const float capacity = tree ? own[k] : residual_[un * 8 + static_cast<size_t>(kReverse[k])];
        if (!(capacity > 0.0f)) {
            continue;
        }
        int32_t j = n;
        int32_t d = 0;
        for (;;) {
            const size_t uj = static_cast<size_t>(j);
            if (state_[uj].timestamp == time_) {
                d += state_[uj].distance;
                break;
            }
            const uint8_t p = state_[uj].parent;
            ++d;
            if (p == kParentTerminal) {
                state_[uj].timestamp = time_;
                state_[uj].distance = 1;
                break;
            }
            if (p == kParentOrphan) {
                d = kInfiniteDistance;
                break;
            }
            j += offset_[p];
        }
        if (d < kInfiniteDistance) {
            if (d < bestDistance) {
                bestK = k;
                bestDistance = d;
            }
            for (j = n; state_[static_cast<size_t>(j)].timestamp != time_;
                 j += offset_[state_[static_cast<size_t>(j)].parent]) {
                state_[static_cast<size_t>(j)].timestamp = time_;
                state_[static_cast<size_t>(j)].distance = d--;
            }
        }
    }
    state_[uo].flags &= static_cast<uint8_t>(~kFlagOrphan);
    if (bestK >= 0) {
        state_[uo].parent = static_cast<uint8_t>(bestK);
        state_[uo].timestamp = time_;
        state_[uo].distance = bestDistance + 1;
        return;
    }
    state_[uo].parent = kParentFree;
    for (int k = 0; k < 8; ++k) {
        if (own[k] == kNoEdge) {
            continue;
        }
        const int32_t n = o + offset_[k];
        const size_t un = static_cast<size_t>(n);
        if ((state_[un].flags & kFlagSink) != tree || state_[un].parent == kParentFree) {
            continue;
        }
        const float capacity = tree ? own[k] : residual_[un * 8 + static_cast<size_t>(kReverse[k])];
        if (capacity > 0.0f) {
            SetActive(n);
        }
        if (state_[un].parent == kReverse[k]) {
            SetOrphanRear(n);
        }
    }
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
            NodeState& n = state_[static_cast<size_t>(i)];
            n.timestamp = time_;
            const float r = terminal_[static_cast<size_t>(i)];
            if (r > 0.0f) {
                n.flags = kFlagActive | kFlagInitialQueue;
                n.parent = kParentTerminal;
                n.distance = 1;
            } else if (r < 0.0f) {
                n.flags = kFlagSink | kFlagActive | kFlagInitialQueue;
                n.parent = kParentTerminal;
                n.distance = 1;
            } else {
                n.flags &= kFlagSink;
                n.parent = kParentFree;
            }
        }
    } else {
        // Tree reuse re-roots the nodes of the active queue and the marked nodes. A completed
        // solve leaves the queue empty and this library never marks a node, so only the clock
        // moves: the trees, and therefore the cut, stay as they are.
        ++time_;
    }
    current_ = -1;

    for (;;) {
        int32_t i = -1;
        if (current_ >= 0) {
            const size_t c = static_cast<size_t>(current_);
            state_[c].flags &= static_cast<uint8_t>(~kFlagActive);
            if (state_[c].parent != kParentFree) {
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
        const uint8_t tree = state_[ui].flags & kFlagSink;
        const float* own = &residual_[ui * 8];
        int found = -1;
        int32_t other = -1;
        for (int k = 0; k < 8; ++k) {
            if (own[k] == kNoEdge) {
                continue;
            }
            const int32_t j = i + offset_[k];
            const size_t uj = static_cast<size_t>(j);
            NodeState& sj = state_[uj];
            const NodeState& si = state_[ui];
            // A neighbour of the same tree that would not be re-parented is skipped whatever the
            // capacity, so its residual is not read (the outcome is the same either way).
            if (sj.parent != kParentFree && (sj.flags & kFlagSink) == tree &&
                !(sj.timestamp <= si.timestamp && sj.distance > si.distance)) {
                continue;
            }
            if (tree ? !(residual_[uj * 8 + static_cast<size_t>(kReverse[k])] > 0.0f) : !(own[k] > 0.0f)) {
                continue;
            }
            if (state_[uj].parent == kParentFree) {
                state_[uj].flags = static_cast<uint8_t>((state_[uj].flags & ~kFlagSink) | tree);
                state_[uj].parent = static_cast<uint8_t>(kReverse[k]);
                state_[uj].timestamp = state_[ui].timestamp;
                state_[uj].distance = state_[ui].distance + 1;
                SetActive(j);
            } else if ((state_[uj].flags & kFlagSink) != tree) {
                found = k;
                other = j;
                break;
            } else if (state_[uj].timestamp <= state_[ui].timestamp && state_[uj].distance > state_[ui].distance) {
                state_[uj].parent = static_cast<uint8_t>(kReverse[k]);
                state_[uj].timestamp = state_[ui].timestamp;
                state_[uj].distance = state_[ui].distance + 1;
            }
        }
        ++time_;
        if (found < 0) {
            current_ = -1;
            continue;
        }
        // The current node carries its active flag while it is current, so adoption cannot queue
        // it a second time.
        state_[ui].flags |= kFlagActive;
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

float NeighbourBeta(const Plane& workColour) {
    const int32_t w = workColour.width;
    const int32_t h = workColour.height;
    auto v = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        const uint8_t* a = workColour.At(x0, y0);
        const uint8_t* b = workColour.At(x1, y1);
        int32_t sum = 0;
        for (int c = 0; c < 3; ++c) {
            const int32_t d = static_cast<int32_t>(a[c]) - static_cast<int32_t>(b[c]);
            sum += d * d;
        }
        return static_cast<float>(std::clamp(sum, 1, 16384));
    };
    float s = 0.0f;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x + 1 < w; ++x) {
            s += v(x, y, x + 1, y);
        }
    }
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y + 1 < h; ++y) {
            s += v(x, y, x, y + 1);
        }
    }
    for (int32_t y = 0; y + 1 < h; ++y) {
        for (int32_t x = 0; x + 1 < w; ++x) {
            s += v(x, y, x + 1, y + 1);
            s += v(x + 1, y, x, y + 1);
        }
    }
    const int64_t pairs = static_cast<int64_t>(2 * h - 1) * (w - 1) + static_cast<int64_t>(w) * (h - 1);
    if (pairs == 0) {
        return 0.0f;  // a single node has no neighbour weights to scale
    }
    return static_cast<float>(1.0 / (2.0 * static_cast<double>(s) / static_cast<double>(pairs)));
}

float SetNeighbourWeights(const Plane& workColour, GridGraph& graph, float smoothness) {
    const int32_t w = workColour.width;
    const int32_t h = workColour.height;
    const float beta = NeighbourBeta(workColour);
    // The weight depends only on v (1..16384) and most regions have few distinct values: each
    // is computed once, with the same single-precision operations.
    std::vector<float> weightOf(16385, 0.0f);
    std::vector<uint8_t> known(16385, 0);
    auto link = [&](int32_t x0, int32_t y0, int k) {
        const int32_t x1 = x0 + kNeighbourDx[k];
        const int32_t y1 = y0 + kNeighbourDy[k];
        const uint8_t* a = workColour.At(x0, y0);
        const uint8_t* b = workColour.At(x1, y1);
        int32_t sum = 0;
        for (int c = 0; c < 3; ++c) {
            const int32_t d = static_cast<int32_t>(a[c]) - static_cast<int32_t>(b[c]);
            sum += d * d;
        }
        const int32_t v = std::clamp(sum, 1, 16384);
        if (!known[static_cast<size_t>(v)]) {
            known[static_cast<size_t>(v)] = 1;
            weightOf[static_cast<size_t>(v)] = smoothness * ExpF(-beta * static_cast<float>(v));
        }
        const float weight = weightOf[static_cast<size_t>(v)];
        graph.Residual(y0 * w + x0, k) = weight;
        graph.Residual(y1 * w + x1, kReverse[k]) = weight;
    };
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (x + 1 < w) {
                link(x, y, 3);
            }
            if (y + 1 < h) {
                link(x, y, 5);
                if (x + 1 < w) {
                    link(x, y, 4);
                }
                if (x > 0) {
                    link(x, y, 6);
                }
            }
        }
    }
    float hardWeight = 0.0f;
    for (int32_t i = 0; i < graph.NodeCount(); ++i) {
        float sum = 0.0f;
        for (int k = 0; k < 8; ++k) {
            const float r = graph.Residual(i, k);
            if (r > 0.0f) {
                sum += r;
            }
        }
        hardWeight = std::max(hardWeight, sum);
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
