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

#include "reference_internal.h"

namespace cutout_reference {

// Builds a pixel graph, cuts it in two by maximum flow and writes the cut back as a mask. The
// order of calls matters: the constructor marks each edge missing, SetNeighbourWeights fills the
// residuals inside the grid, SetTerminalWeights ties pixels to source or sink, and LabelFromCut
// solves and reads each node's tree. Solve alternates growth, Augment and ProcessOrphan on shared
// node records, whose row-major index is also the pixel index. Residuals, trees and flow_ persist
// between solves.
GridGraph::GridGraph(int32_t height, int32_t width) : width_(width), height_(height) {
    for (int k = 0; k < 8; ++k) {
        offset_[k] = kNeighbourDy[k] * width + kNeighbourDx[k];
    }
    GraphNode blank{};
    blank.nextOrphan = -1;
    blank.nextActive = -1;
    blank.parent = kParentFree;
    for (float& r : blank.residual) {
        r = kNoEdge;
    }
    nodes_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), blank);
}

int64_t GridGraph::EdgeCount() const {
    const int64_t w = width_;
    const int64_t h = height_;
    return (4 * h - 2) * (w - 1) + 2 * w * (h - 1);
}

// Folds the new capacities into the signed residual and keeps only the difference. The part common
// to both sides can run straight through this node, so flow_ takes it at once. With a residual of
// 3 and new capacities 2 and 4, source becomes 5, flow_ gains 4 and a residual of 1 remains.
void GridGraph::AddTerminalCapacity(int32_t i, float source, float sink) {
    GraphNode& n = Node(i);
    const float r = n.terminalResidual;
    if (r > 0) {
        source += r;
    } else {
        sink -= r;
    }
    flow_ += source < sink ? source : sink;
    n.terminalResidual = source - sink;
}

// First in, first out. The flag makes a repeated call for a queued node a no-op, so one link field
// per node is enough.
void GridGraph::SetActive(int32_t i) {
    GraphNode& n = Node(i);
    if (n.flags & kFlagActive) {
        return;
    }
    n.flags |= kFlagActive;
    n.nextActive = i;  // the last node links to itself
    if (activeTail_ >= 0) {
        Node(activeTail_).nextActive = i;
    } else {
        activeHead_ = i;
    }
    activeTail_ = i;
}

// Adoption does not unlink the nodes it frees, so they are dropped here. The flag is cleared
// before that test so that a dropped node can be queued again later.
int32_t GridGraph::NextActive() {
    while (activeHead_ >= 0) {
        const int32_t i = activeHead_;
        GraphNode& n = Node(i);
        if (n.nextActive == i) {
            activeHead_ = activeTail_ = -1;
        } else {
            activeHead_ = n.nextActive;
        }
        n.nextActive = -1;
        n.flags &= static_cast<uint8_t>(~kFlagActive);
        if (n.parent != kParentFree) {
            return i;
        }
    }
    return -1;
}

// Last in, first out, with the bottom node linked to itself. This overwrites parent, so Augment
// has to read the way to the root before calling it.
void GridGraph::SetOrphanFront(int32_t i) {
    GraphNode& n = Node(i);
    n.parent = kParentOrphan;
    n.flags |= kFlagOrphan;
    n.nextOrphan = frontOrphans_ >= 0 ? frontOrphans_ : i;
    frontOrphans_ = i;
}

void GridGraph::SetOrphanRear(int32_t i) {
    GraphNode& n = Node(i);
    n.parent = kParentOrphan;
    n.flags |= kFlagOrphan;
    n.nextOrphan = i;
    if (rearTail_ >= 0) {
        Node(rearTail_).nextOrphan = i;
    } else {
        rearHead_ = i;
    }
    rearTail_ = i;
}

// One pass finds the smallest residual on the path, a second applies it. Flow runs from parent to
// child in the source tree but from child to parent in the sink tree, so the two walks use
// opposite residuals. No residual is smaller than the bottleneck, so none falls below 0 and none
// can turn into kNoEdge.
void GridGraph::Augment(int32_t sourceSide, int32_t sinkSide, int k) {
    // k: direction from sourceSide to sinkSide.
    float bottleneck = Node(sourceSide).residual[k];
    int32_t i = sourceSide;
    for (;;) {
        const uint8_t p = Node(i).parent;
        if (p == kParentTerminal) {
            break;
        }
        const int32_t parent = i + offset_[p];
        bottleneck = std::min(bottleneck, Node(parent).residual[kReverse[p]]);
        i = parent;
    }
    bottleneck = std::min(bottleneck, Node(i).terminalResidual);
    i = sinkSide;
    for (;;) {
        const uint8_t p = Node(i).parent;
        if (p == kParentTerminal) {
            break;
        }
        bottleneck = std::min(bottleneck, Node(i).residual[p]);
        i += offset_[p];
    }
    // The sink root stores its capacity as a negative number. Edge residuals 5, 3 and 4 with
    // terminal values 6 and -2 give 2, and the sink root becomes an orphan.
    bottleneck = std::min(bottleneck, -Node(i).terminalResidual);

    Node(sinkSide).residual[kReverse[k]] += bottleneck;
    Node(sourceSide).residual[k] -= bottleneck;
    i = sourceSide;
    for (;;) {
        const uint8_t p = Node(i).parent;
        if (p == kParentTerminal) {
            break;
        }
        const int32_t parent = i + offset_[p];
        Node(i).residual[p] += bottleneck;
        float& down = Node(parent).residual[kReverse[p]];
        down -= bottleneck;
        // An exact test is enough: the bottleneck is a copy of the smallest value, and x - x is
        // exactly 0.
        if (down == 0.0f) {
            SetOrphanFront(i);
        }
        i = parent;
    }
    Node(i).terminalResidual -= bottleneck;
    if (Node(i).terminalResidual == 0.0f) {
        SetOrphanFront(i);
    }
    i = sinkSide;
    for (;;) {
        const uint8_t p = Node(i).parent;
        if (p == kParentTerminal) {
            break;
        }
        const int32_t parent = i + offset_[p];
        Node(parent).residual[kReverse[p]] += bottleneck;
        float& up = Node(i).residual[p];
        up -= bottleneck;
        if (up == 0.0f) {
            SetOrphanFront(i);
        }
        i = parent;
    }
    Node(i).terminalResidual += bottleneck;
    if (Node(i).terminalResidual == 0.0f) {
        SetOrphanFront(i);
    }
    flow_ += bottleneck;
}

// Looks for a new parent in the same tree and frees o when there is none. A neighbour qualifies if
// its edge has capacity in the tree's flow direction and its parent chain ends at a terminal, not
// at another orphan. The shortest chain wins; on a tie the lowest k does, because the comparison
// is strict.
void GridGraph::ProcessOrphan(int32_t o) {
    const bool sink = (Node(o).flags & kFlagSink) != 0;
    constexpr int32_t kInfiniteDistance = std::numeric_limits<int32_t>::max();
    int32_t bestDistance = kInfiniteDistance;
    int bestK = -1;
    for (int k = 0; k < 8; ++k) {
        const GraphNode& on = Node(o);
        if (on.residual[k] == kNoEdge) {
            continue;
        }
        const int32_t n = o + offset_[k];
        const GraphNode& nn = Node(n);
        const float capacity = sink ? on.residual[k] : nn.residual[kReverse[k]];
        if (!(capacity > 0.0f) || ((nn.flags & kFlagSink) != 0) != sink || nn.parent == kParentFree) {
            continue;
        }
        int32_t j = n;
        int32_t d = 0;
        for (;;) {
            GraphNode& jn = Node(j);
            // This node was already traced to a terminal during the current adoption, so its
            // stored distance replaces the rest of the walk.
            if (jn.timestamp == time_) {
                d += jn.distance;
                break;
            }
            const uint8_t p = jn.parent;
            ++d;
            if (p == kParentTerminal) {
                jn.timestamp = time_;
                jn.distance = 1;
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
            // Records distances along the walked chain so later walks stop early. For n, its
            // parent m and root r, d is 3: r already holds 1, n gets 3, m gets 2, and the loop
            // stops at r.
            for (j = n; Node(j).timestamp != time_; j += offset_[Node(j).parent]) {
                Node(j).timestamp = time_;
                Node(j).distance = d--;
            }
        }
    }
    GraphNode& on = Node(o);
    on.flags &= static_cast<uint8_t>(~kFlagOrphan);
    if (bestK >= 0) {
        on.parent = static_cast<uint8_t>(bestK);
        on.timestamp = time_;
        on.distance = bestDistance + 1;
        return;
    }
    // The sink flag keeps its old value, so the side of a node means something only after a test
    // for kParentFree.
    on.parent = kParentFree;
    for (int k = 0; k < 8; ++k) {
        if (Node(o).residual[k] == kNoEdge) {
            continue;
        }
        const int32_t n = o + offset_[k];
        const GraphNode& nn = Node(n);
        if (((nn.flags & kFlagSink) != 0) != sink || nn.parent == kParentFree) {
            continue;
        }
        const float capacity = sink ? Node(o).residual[k] : nn.residual[kReverse[k]];
        // This neighbour could claim o again, so it must be scanned once more.
        if (capacity > 0.0f) {
            SetActive(n);
        }
        // A child of o has to be orphaned too. Left pointing at a free node, it would let a later
        // walk use 255 as an index into offset_.
        if (nn.parent == kReverse[k]) {
            SetOrphanRear(n);
        }
    }
}

// The result includes flow from earlier solves and from AddTerminalCapacity. A fresh start roots
// the trees by the sign of terminalResidual, in index order, and takes the neighbour residuals as
// they stand.
float GridGraph::Solve(bool reuseTrees) {
    if (!reuseTrees) {
        activeHead_ = activeTail_ = -1;
        frontOrphans_ = rearHead_ = rearTail_ = -1;
        const int32_t count = NodeCount();
        for (int32_t i = 0; i < count; ++i) {
            GraphNode& n = Node(i);
            n.flags &= kFlagSink;
            n.nextActive = -1;
            n.nextOrphan = -1;
            n.timestamp = time_;
            if (n.terminalResidual > 0.0f) {
                n.flags = 0;
                n.parent = kParentTerminal;
                n.distance = 1;
                SetActive(i);
            } else if (n.terminalResidual < 0.0f) {
                n.flags = kFlagSink;
                n.parent = kParentTerminal;
                n.distance = 1;
                SetActive(i);
            } else {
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
            // A node that found a path is scanned again before the queue is asked, because its
            // scan stopped at the first contact. Adoption may have freed it since.
            GraphNode& c = Node(current_);
            c.flags &= static_cast<uint8_t>(~kFlagActive);
            if (c.parent != kParentFree) {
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
        const bool sink = (Node(i).flags & kFlagSink) != 0;
        int found = -1;
        int32_t other = -1;
        for (int k = 0; k < 8; ++k) {
            const GraphNode& in = Node(i);
            if (in.residual[k] == kNoEdge) {
                continue;
            }
            const int32_t j = i + offset_[k];
            // The source tree needs room from i to j; the sink tree grows against the flow and
            // needs room from j to i.
            if (sink ? !(Node(j).residual[kReverse[k]] > 0.0f) : !(in.residual[k] > 0.0f)) {
                continue;
            }
            GraphNode& jn = Node(j);
            if (jn.parent == kParentFree) {
                jn.flags = static_cast<uint8_t>((jn.flags & ~kFlagSink) | (sink ? kFlagSink : 0));
                jn.parent = static_cast<uint8_t>(kReverse[k]);
                jn.timestamp = in.timestamp;
                jn.distance = in.distance + 1;
                SetActive(j);
            } else if (((jn.flags & kFlagSink) != 0) != sink) {
                found = k;
                other = j;
                break;
            } else if (jn.timestamp <= in.timestamp && jn.distance > in.distance) {
                // Same tree, but i is nearer the terminal and its stamp is at least as recent, so
                // j moves under it: with distance 5 for j and 2 for i, j becomes 3.
                jn.parent = static_cast<uint8_t>(kReverse[k]);
                jn.timestamp = in.timestamp;
                jn.distance = in.distance + 1;
            }
        }
        // Makes older stamps stale, so adoption does not rely on distances measured before the
        // trees changed.
        ++time_;
        if (found < 0) {
            current_ = -1;
            continue;
        }
        // The current node carries its active flag while it is current, so adoption cannot queue
        // it a second time.
        Node(i).flags |= kFlagActive;
        current_ = i;
        // Augment takes the source side first and a direction toward the sink side, so a sink-tree
        // node swaps the ends.
        if (sink) {
            Augment(other, i, kReverse[found]);
        } else {
            Augment(i, other, found);
        }
        // Adoption: each front orphan alone, then everything it pushes to the rear, first in
        // first out.
        while (frontOrphans_ >= 0) {
            const int32_t first = frontOrphans_;
            const int32_t next = Node(first).nextOrphan;
            frontOrphans_ = next == first ? -1 : next;
            // Starts a rear queue of one. With its old link kept, the inner loop would run on into
            // the other front orphans and change the order.
            Node(first).nextOrphan = first;
            rearHead_ = rearTail_ = first;
            while (rearHead_ >= 0) {
                const int32_t o = rearHead_;
                const int32_t after = Node(o).nextOrphan;
                if (after == o) {
                    rearHead_ = rearTail_ = -1;
                } else {
                    rearHead_ = after;
                }
                Node(o).nextOrphan = -1;
                ProcessOrphan(o);
            }
        }
    }
    ++solves_;
    return flow_;
}

// Sums in float over horizontal pairs by row, vertical pairs by column, then both diagonals. Float
// addition rounds, so another visiting order can change beta and, through the weights, the cut.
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
        // The floor of 1 keeps the sum above zero for a flat image, which the division below
        // needs. A difference of 200 in one channel gives 40000 and counts as 16384.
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

// Both directions of a pair get the same weight, lower where the colours differ more. It must run
// before the first solve, because it reads the residuals back as untouched capacities.
float SetNeighbourWeights(const Plane& workColour, GridGraph& graph, float smoothness) {
    const int32_t w = workColour.width;
    const int32_t h = workColour.height;
    const float beta = NeighbourBeta(workColour);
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
        const float v = static_cast<float>(std::clamp(sum, 1, 16384));
        const float weight = smoothness * ExpF(-beta * v);
        graph.Node(y0 * w + x0).residual[k] = weight;
        graph.Node(y1 * w + x1).residual[kReverse[k]] = weight;
    };
    // These four directions visit each pair once; link fills in the opposite ones.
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
    // The largest sum of weights around one node. A terminal link this strong costs at least as
    // much to cut as all the pixel's own edges. Eight weights of 2 give 16; the -1 of missing
    // edges must stay out.
    float hardWeight = 0.0f;
    for (int32_t i = 0; i < graph.NodeCount(); ++i) {
        float sum = 0.0f;
        for (float r : graph.Node(i).residual) {
            if (r > 0.0f) {
                sum += r;
            }
        }
        hardWeight = std::max(hardWeight, sum);
    }
    return hardWeight;
}

// Known pixels add the hard weight to whatever the last solve left, while unknown pixels have
// their residual replaced. The work image and the graph must have the same size, since p indexes
// both.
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
            // Ranges from -1 to 1, positive toward foreground: densities 0.3 and 0.1 give 0.5. The
            // floor keeps the divisor above zero when both densities vanish.
            graph.Node(i).terminalResidual = (pf - pb) / (pf + pb);
        }
    }
}

float SolveMaxFlow(GridGraph& graph, bool reuseTrees) {
    return graph.Solve(reuseTrees);
}

// Known pixels follow the trimap whatever the cut says. Mode 0 writes both sides and counts free
// nodes as foreground. Mode 1 writes only 255, for source and free nodes; mode 2 writes only 0,
// for sink and free nodes. Pixels not written keep their earlier mask value, as unknown pixels do
// under other modes.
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
        const GraphNode& n = graph.Node(static_cast<int32_t>(p));
        const bool free = n.parent == kParentFree;
        const bool sinkSide = !free && (n.flags & kFlagSink) != 0;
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

}  // namespace cutout_reference
