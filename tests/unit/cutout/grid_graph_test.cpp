// Grid graph weights and the max-flow / minimum cut.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cutout_internal.h"

namespace {

using cutout::GridGraph;
using cutout::Plane;

TEST(GridGraph, NewGraphHasNoEdgesAndFreeNodes) {
    GridGraph g(3, 4);
    EXPECT_EQ(g.EdgeCount(), (4 * 3 - 2) * 3 + 2 * 4 * 2);
    for (int32_t i = 0; i < g.NodeCount(); ++i) {
        EXPECT_EQ(g.Parent(i), cutout::kParentFree);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(g.Residual(i, k), cutout::kNoEdge);
        }
    }
    EXPECT_EQ(g.Offset(0), -5);
    EXPECT_EQ(g.Offset(6), 3);
}

TEST(SetNeighbourWeights, FlatRegion) {
    // 10 x 10 flat: every v is 1, S = 342 pairs of four kinds, N = 261, beta = 261 / 684.
    Plane colour(10, 10, 3);
    for (auto& c : colour.data) {
        c = 77;
    }
    EXPECT_EQ(cutout::NeighbourBeta(colour), static_cast<float>(261.0 / 684.0));
    GridGraph g(10, 10);
    const float k = cutout::SetNeighbourWeights(colour, g, 30.0f);
    const float weight = 30.0f * std::exp(-static_cast<float>(261.0 / 684.0));
    for (int k = 0; k < 8; ++k) {
        EXPECT_FLOAT_EQ(g.Residual(5 * 10 + 5, k), weight);
    }
    float eight = 0;
    for (int n = 0; n < 8; ++n) {
        eight += weight;
    }
    EXPECT_FLOAT_EQ(k, eight);
    // The border keeps -1 toward the outside.
    EXPECT_EQ(g.Residual(0, 0), cutout::kNoEdge);
    EXPECT_EQ(g.Residual(0, 7), cutout::kNoEdge);
    EXPECT_EQ(g.Residual(0, 6), cutout::kNoEdge);
    EXPECT_FLOAT_EQ(g.Residual(0, 4), weight);
}

TEST(SetNeighbourWeights, LargeFlatRegionApproachesThreeEighths) {
    Plane colour(300, 300, 3);
    const float beta = cutout::NeighbourBeta(colour);
    EXPECT_NEAR(beta, 0.375f, 0.002f);
    EXPECT_NEAR(30.0f * std::exp(-beta), 20.6f, 0.05f);
}

TEST(SetNeighbourWeights, ContrastLowersWeight) {
    // Left half black, right half white: the pair across the step has v clamped to 16384.
    Plane colour(4, 1, 3);
    for (int x = 2; x < 4; ++x) {
        for (int c = 0; c < 3; ++c) {
            colour.At(x, 0)[c] = 255;
        }
    }
    GridGraph g(1, 4);
    cutout::SetNeighbourWeights(colour, g, 30.0f);
    const float beta = cutout::NeighbourBeta(colour);
    EXPECT_EQ(beta, static_cast<float>(1.0 / (2.0 * (1 + 16384 + 1) / 3.0)));
    EXPECT_FLOAT_EQ(g.Residual(1, 3), 30.0f * std::exp(-beta * 16384.0f));
    EXPECT_FLOAT_EQ(g.Residual(0, 3), 30.0f * std::exp(-beta));
}

// Capacity of the cut with `inSource` on the source side, from the original capacities.
double CutCapacity(const GridGraph& original, const std::vector<bool>& inSource) {
    double cut = 0;
    for (int32_t i = 0; i < original.NodeCount(); ++i) {
        if (inSource[static_cast<size_t>(i)]) {
            cut += std::max(-original.TerminalResidual(i), 0.0f);
            for (int k = 0; k < 8; ++k) {
                const float r = original.Residual(i, k);
                if (r != cutout::kNoEdge && !inSource[static_cast<size_t>(i + original.Offset(k))]) {
                    cut += r;
                }
            }
        } else {
            cut += std::max(original.TerminalResidual(i), 0.0f);
        }
    }
    return cut;
}

TEST(SolveMaxFlow, EqualsBruteForceMinimumCut) {
    std::mt19937 random(12345);
    const int sizes[][2] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {2, 3}, {3, 3}, {3, 4}, {4, 3}, {2, 6}};
    for (const auto& size : sizes) {
        for (int trial = 0; trial < 40; ++trial) {
            const int h = size[0];
            const int w = size[1];
            GridGraph g(h, w);
            std::uniform_int_distribution<int> edge(0, 6);
            std::uniform_int_distribution<int> terminal(-8, 8);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int32_t i = y * w + x;
                    g.TerminalResidual(i) = static_cast<float>(terminal(random));
                    for (int k = 0; k < 8; ++k) {
                        const int nx = x + cutout::kNeighbourDx[k];
                        const int ny = y + cutout::kNeighbourDy[k];
                        if (nx >= 0 && nx < w && ny >= 0 && ny < h) {
                            g.Residual(i, k) = static_cast<float>(edge(random) > 2 ? edge(random) : 0);
                        }
                    }
                }
            }
            const GridGraph original = g;
            const float flow = cutout::SolveMaxFlow(g, false);
            const int n = w * h;
            double best = 1e30;
            for (uint32_t bits = 0; bits < (1u << n); ++bits) {
                std::vector<bool> side(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) {
                    side[static_cast<size_t>(i)] = (bits >> i) & 1u;
                }
                best = std::min(best, CutCapacity(original, side));
            }
            ASSERT_EQ(static_cast<double>(flow), best) << w << "x" << h << " trial " << trial;
            // The trees give a minimum cut with free nodes on either side.
            std::vector<bool> sourceTree(static_cast<size_t>(n));
            std::vector<bool> notSinkTree(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                const bool free = g.Parent(i) == cutout::kParentFree;
                const bool sink = !free && (g.Flags(i) & cutout::kFlagSink);
                sourceTree[static_cast<size_t>(i)] = !free && !sink;
                notSinkTree[static_cast<size_t>(i)] = !sink;
                EXPECT_NE(g.Parent(i), cutout::kParentOrphan);
            }
            EXPECT_EQ(CutCapacity(original, sourceTree), best);
            EXPECT_EQ(CutCapacity(original, notSinkTree), best);
        }
    }
}

// Regions wider than 32 766 pixels keep no 16-bit parent offsets and walk by the offset table:
// both ways must find the cut. Two rows, unit weights, source on the left column, sink on the
// right: every column boundary is a minimum cut of four edges, and the paths are as long as
// the region is wide.
TEST(SolveMaxFlow, WideRegionsOnBothSidesOfTheOffsetLimit) {
    for (const int32_t w : {1000, 32766, 32767, 40000}) {
        SCOPED_TRACE(w);
        GridGraph g(2, w);
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                for (int k = 0; k < 8; ++k) {
                    const int32_t nx = x + cutout::kNeighbourDx[k];
                    const int32_t ny = y + cutout::kNeighbourDy[k];
                    if (nx >= 0 && nx < w && ny >= 0 && ny < 2) {
                        g.Residual(y * w + x, k) = 1.0f;
                    }
                }
            }
            g.AddTerminalCapacity(y * w, 100.0f, 0.0f);
            g.AddTerminalCapacity(y * w + w - 1, 0.0f, 100.0f);
        }
        const GridGraph original = g;
        EXPECT_EQ(cutout::SolveMaxFlow(g, false), 4.0f);
        std::vector<bool> sourceTree(static_cast<size_t>(2 * w));
        for (int32_t i = 0; i < 2 * w; ++i) {
            sourceTree[static_cast<size_t>(i)] =
                g.Parent(i) != cutout::kParentFree && !(g.Flags(i) & cutout::kFlagSink);
        }
        EXPECT_EQ(CutCapacity(original, sourceTree), 4.0);
    }
}

TEST(LabelFromCut, ModesDecideSourceSinkAndFreeNodes) {
    // Five isolated nodes (no smoothness): a source node, a sink node, a free node (equal
    // densities), then a hard background and a hard foreground pixel. Previous mask 77.
    struct Case {
        int32_t mode;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {0, {255, 0, 255, 0, 255}},
        {1, {255, 77, 255, 0, 255}},
        {2, {77, 0, 0, 0, 255}},
        {7, {77, 77, 77, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Plane trimap(5, 1, 1);
        trimap.data = {128, 128, 128, 0, 255};
        Plane mask(5, 1, 1);
        for (auto& m : mask.data) {
            m = 77;
        }
        GridGraph g(1, 5);
        g.TerminalResidual(0) = 0.5f;
        g.TerminalResidual(1) = -0.5f;
        cutout::LabelFromCut(mask, trimap, g, true, c.mode);
        EXPECT_EQ(mask.data, c.expected);
    }
}

TEST(LabelFromCut, SecondRepetitionKeepsTheCut) {
    // Random weights on a small image: solving again with tree reuse after new terminal
    // weights changes no label.
    std::mt19937 random(7);
    Plane colour(24, 16, 3);
    for (auto& c : colour.data) {
        c = static_cast<uint8_t>(random() & 255);
    }
    Plane trimap(24, 16, 1);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            trimap.At(x, y)[0] = x < 3 ? 255 : (x > 20 ? 0 : 128);
        }
    }
    GridGraph g(16, 24);
    const float k = cutout::SetNeighbourWeights(colour, g, 30.0f);
    cutout::Mixture fg;
    cutout::Mixture bg;
    cutout::LearnColourModels(colour, trimap, 3, 3, 1024, fg, bg);
    Plane mask(24, 16, 1);
    cutout::SetTerminalWeights(colour, trimap, g, fg, bg, k);
    cutout::LabelFromCut(mask, trimap, g, true, 0);
    const Plane first = mask;
    cutout::SetTerminalWeights(colour, trimap, g, fg, bg, k);
    cutout::LabelFromCut(mask, trimap, g, false, 0);
    EXPECT_EQ(mask.data, first.data);
    EXPECT_EQ(g.SolveCount(), 2);
}

TEST(SetTerminalWeights, HardAndUnknownPixels) {
    Plane colour(3, 1, 3);
    Plane trimap(3, 1, 1);
    trimap.data = {255, 0, 128};
    GridGraph g(1, 3);
    cutout::Mixture none;
    cutout::SetTerminalWeights(colour, trimap, g, none, none, 9.0f);
    EXPECT_EQ(g.TerminalResidual(0), 9.0f);
    EXPECT_EQ(g.TerminalResidual(1), -9.0f);
    // Both densities below the floor: equal floors give exactly 0.
    EXPECT_EQ(g.TerminalResidual(2), 0.0f);
    // The hard weight adds by the terminal rule.
    cutout::SetTerminalWeights(colour, trimap, g, none, none, 9.0f);
    EXPECT_EQ(g.TerminalResidual(0), 18.0f);
    EXPECT_EQ(g.TerminalResidual(1), -18.0f);
}

}  // namespace
