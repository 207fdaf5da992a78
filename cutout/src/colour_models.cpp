// Gaussian-mixture colour models of the two pixel classes of the work region: even sampling,
// binary-split clustering (Orchard-Bouman), per-component fit by Jacobi eigen-decomposition with
// an eigenvalue floor. All arithmetic is single precision and every sum is taken in the order
// written here; the cut depends on the last bit of these values.
#include <algorithm>
#include <cmath>
#include <utility>

#include "cutout_internal.h"

namespace cutout {

namespace {

using Matrix3 = float[3][3];

// Works in a local result and copies it out last, so `out` may be the same matrix as `a` or `b`.
// Jacobi relies on this when it updates `v` and `a` in place.
void Multiply(const Matrix3 a, const Matrix3 b, Matrix3 out) {
    Matrix3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        }
    }
    std::copy(&r[0][0], &r[0][0] + 9, &out[0][0]);
}

// Off-diagonal positions in the pivot scan order.
constexpr int kOffDiagonal[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};

// Classic Jacobi rotations on a 3x3 matrix: a becomes (nearly) diagonal, v holds the
// eigenvectors in its columns.
void Jacobi(Matrix3 a, Matrix3 v) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            v[i][j] = i == j ? 1.0f : 0.0f;
        }
    }
    float previousOff = 0.0f;
    // Each round zeroes the largest off-diagonal element. This disturbs the other elements, so
    // rounds repeat until the remainder stops shrinking, with 50 as the hard limit.
    for (int rotation = 1; rotation <= 50; ++rotation) {
        int p = kOffDiagonal[0][0];
        int q = kOffDiagonal[0][1];
        float largest = std::fabs(a[p][q]);
        for (int n = 1; n < 6; ++n) {
            const float value = std::fabs(a[kOffDiagonal[n][0]][kOffDiagonal[n][1]]);
            // The strict comparison keeps the earlier scan position on ties, so a symmetric matrix
            // gets its pivot from the upper triangle.
            if (value > largest) {
                largest = value;
                p = kOffDiagonal[n][0];
                q = kOffDiagonal[n][1];
            }
        }
        float c = 1.0f;
        float s = 0.0f;
        // For a pivot this small, c = 1 and s = 0 stay in place: the rotation is the identity and
        // the division by a[p][q] is avoided.
        if (std::fabs(a[p][q]) > 0.0001f) {
            // t is the root of t^2 + 2 * theta * t - 1 = 0 with the smaller magnitude, which keeps
            // the turn within 45 degrees. For diagonal values 2 and 2 with off-diagonal 1, theta =
            // 0, t = 1 and c = s = 0.7071, and the diagonal becomes 1 and 3.
            const float theta = (a[q][q] - a[p][p]) / (2.0f * a[p][q]);
            const float t = theta >= 0.0f ? 1.0f / (theta + std::sqrt(theta * theta + 1.0f))
                                          : -1.0f / (std::sqrt(theta * theta + 1.0f) - theta);
            c = 1.0f / std::sqrt(t * t + 1.0f);
            s = t * c;
        }
        Matrix3 j = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        j[p][p] = c;
        j[p][q] = s;
        j[q][p] = -s;
        j[q][q] = c;
        Matrix3 jt;
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col) {
                jt[r][col] = j[col][r];
            }
        }
        // Accumulating the rotations on the right keeps column k of `v` the eigenvector that
        // belongs to a[k][k].
        Multiply(v, j, v);
        Matrix3 jta;
        Multiply(jt, a, jta);  // (J^T A) J, in that association
        Multiply(jta, j, a);
        float off = 0.0f;
        for (const auto& pos : kOffDiagonal) {
            off += a[pos[0]][pos[1]] * a[pos[0]][pos[1]];
        }
        // At least four rotations run, so the initial previousOff of 0 is never compared. The
        // negated test also stops the loop when `off` is NaN.
        if (rotation >= 4 && !(off < previousOff)) {
            break;
        }
        previousOff = off;
    }
}

}  // namespace

// Writes to `order` the indices of the values from largest to smallest. Three comparisons form a
// table index: d = {5, 9, 7} gives 0 + 2 + 1 = 3, hence {1, 2, 0}, that is 9, 7, 5. Index 0 means
// all three are equal, and index 7 would need contradictory comparisons.
void OrderEigenvalues(const float d[3], int order[3]) {
    static constexpr int kTable[8][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0},
                                         {0, 2, 1}, {2, 0, 1}, {0, 1, 2}, {0, 1, 2}};
    const int s = 4 * (d[1] < d[0] ? 1 : 0) + 2 * (d[2] < d[1] ? 1 : 0) + (d[2] > d[0] ? 1 : 0);
    for (int i = 0; i < 3; ++i) {
        order[i] = kTable[s][i];
    }
}

// Fits one Gaussian to a run of samples and also reports how to split that run: the largest
// eigenvalue as the score and its eigenvector as the direction. SplitIntoComponents uses both to
// choose and cut the next cluster.
void FitComponent(const Sample* samples,
                  int32_t count,
                  Component& component,
                  float& splitScore,
                  float splitDirection[3]) {
    // count >= 2 here: a class of one sample never reaches fitting (see LearnColourModels).
    float sum[3] = {0, 0, 0};
    for (int32_t n = 0; n < count; ++n) {
        for (int c = 0; c < 3; ++c) {
            sum[c] += static_cast<float>(samples[n].c[c]);
        }
    }
    const float countF = static_cast<float>(count);
    for (int c = 0; c < 3; ++c) {
        component.mean[c] = sum[c] / countF;
    }
    Matrix3 cov = {};
    for (int32_t n = 0; n < count; ++n) {
        float d[3];
        for (int c = 0; c < 3; ++c) {
            d[c] = static_cast<float>(samples[n].c[c]) - component.mean[c];
        }
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                cov[i][j] += d[i] * d[j];
            }
        }
    }
    const float divisor = static_cast<float>(count - 1);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            cov[i][j] = cov[i][j] / divisor;
        }
        cov[i][i] = cov[i][i] + 0.00001f;
    }

    // Jacobi overwrites its input, while the covariance itself is still needed below, so it gets a
    // copy.
    Matrix3 a;
    std::copy(&cov[0][0], &cov[0][0] + 9, &a[0][0]);
    Matrix3 v;
    Jacobi(a, v);
    const float diagonal[3] = {a[0][0], a[1][1], a[2][2]};
    int order[3];
    OrderEigenvalues(diagonal, order);
    float lambda[3];
    float vec[3][3];  // vec[k] = eigenvector of lambda[k]
    for (int k = 0; k < 3; ++k) {
        lambda[k] = diagonal[order[k]];
        for (int i = 0; i < 3; ++i) {
            vec[k][i] = v[i][order[k]];
        }
    }
    // Taken before the floor is applied, so the score reflects the real spread of the samples.
    splitScore = lambda[0];
    for (int i = 0; i < 3; ++i) {
        splitDirection[i] = vec[0][i];
    }

    // The floor is a thousandth of the total variance, but at least 0.1. Eigenvalues 200, 50 and
    // 0.05 give about 0.25, so only the last is raised. A run of one flat colour ends with all
    // three at 0.1.
    const float floorValue = std::max(0.001f * (lambda[0] + lambda[1] + lambda[2]), 0.1f);
    if (lambda[2] < floorValue) {
        for (float& l : lambda) {
            if (l < floorValue) {
                l = floorValue;
            }
        }
        // Rebuilds the covariance from the raised eigenvalues and their eigenvectors, so that it
        // agrees with the determinant and the inverse computed from it below.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                cov[i][j] = lambda[0] * vec[0][i] * vec[0][j] + lambda[1] * vec[1][i] * vec[1][j] +
                            lambda[2] * vec[2][i] * vec[2][j];
            }
        }
    }
    // The determinant is the product of the eigenvalues. After the floor each is at least 0.1, so
    // it is about 0.001 or more and the divisions below cannot hit zero.
    const float det = lambda[0] * lambda[1] * lambda[2];
    component.weight = 1.0f;
    component.logNorm = -0.5f * LogF(std::max(6.2831855f * det, kDensityFloor));
    std::copy(&cov[0][0], &cov[0][0] + 9, &component.covariance[0][0]);
    const Matrix3& c = cov;
    float(&inv)[3][3] = component.inverseCovariance;
    // Inverse by cofactors divided by the determinant.
    inv[0][0] = (c[1][1] * c[2][2] - c[1][2] * c[2][1]) / det;
    inv[0][1] = (c[0][2] * c[2][1] - c[0][1] * c[2][2]) / det;
    inv[0][2] = (c[0][1] * c[1][2] - c[0][2] * c[1][1]) / det;
    inv[1][0] = (c[1][2] * c[2][0] - c[1][0] * c[2][2]) / det;
    inv[1][1] = (c[0][0] * c[2][2] - c[0][2] * c[2][0]) / det;
    inv[1][2] = (c[0][2] * c[1][0] - c[0][0] * c[1][2]) / det;
    inv[2][0] = (c[1][0] * c[2][1] - c[1][1] * c[2][0]) / det;
    inv[2][1] = (c[0][1] * c[2][0] - c[0][0] * c[2][1]) / det;
    inv[2][2] = (c[0][0] * c[1][1] - c[0][1] * c[1][0]) / det;
}

// Grows the mixture by repeatedly cutting the cluster with the widest spread in two. nodes[i]
// describes the samples of mixture[i], a contiguous range of `samples`, which is reordered in
// place. One component is fitted even when maxComponents is below 1.
void SplitIntoComponents(Sample* samples, int32_t count, int32_t maxComponents, Mixture& mixture) {
    struct SplitNode {
        int32_t start;
        int32_t count;
        float score;
        float direction[3];
    };
    mixture.clear();
    std::vector<SplitNode> nodes;
    nodes.push_back({0, count, 0.0f, {0, 0, 0}});
    mixture.emplace_back();
    FitComponent(samples, count, mixture[0], nodes[0].score, nodes[0].direction);

    while (static_cast<int32_t>(mixture.size()) < maxComponents) {
        size_t chosen = 0;
        for (size_t n = 1; n < nodes.size(); ++n) {
            if (nodes[n].score > nodes[chosen].score) {
                chosen = n;
            }
        }
        SplitNode& node = nodes[chosen];
        const float* dir = node.direction;
        const float* mean = mixture[chosen].mean;
        // The cut is the plane through the cluster's mean, perpendicular to its direction of
        // largest variance.
        const float tau = dir[0] * mean[0] + dir[1] * mean[1] + dir[2] * mean[2];
        Sample* base = samples + node.start;
        int32_t i = 0;
        int32_t j = node.count - 1;
        // Partitions in place: samples projecting below tau gather at the front, the others are
        // swapped to the back. The sample where i and j meet is not tested and goes to the second
        // part.
        while (i < j) {
            const float projection = dir[0] * static_cast<float>(base[i].c[0]) +
                                     dir[1] * static_cast<float>(base[i].c[1]) +
                                     dir[2] * static_cast<float>(base[i].c[2]);
            if (tau > projection) {
                ++i;
            } else {
                std::swap(base[i], base[j]);
                --j;
            }
        }
        const int32_t firstCount = i;
        const int32_t secondCount = node.count - i;
        // Ends all splitting, not just this node's: its score is unchanged, so it would be chosen
        // again in every round. The node and its component still describe the whole range, and the
        // mixture may stay smaller than maxComponents.
        if (firstCount < 4 || secondCount < 4) {
            break;
        }
        SplitNode second{node.start + i, secondCount, 0.0f, {0, 0, 0}};
        node.count = firstCount;
        // Growing the mixture may move its components, so `mean` must not be read from here on.
        mixture.emplace_back();
        FitComponent(samples + second.start, second.count, mixture.back(), second.score, second.direction);
        SplitNode& first = nodes[chosen];  // still valid: nodes not yet grown
        FitComponent(samples + first.start, first.count, mixture[chosen], first.score, first.direction);
        // The first half keeps its slot and the second is appended to both lists, which keeps
        // their indices aligned.
        nodes.push_back(second);
    }
}

// Picks up to about maxSamples colours of one class, spread evenly in raster order. Background
// means trimap 0; every other value, 128 included, counts as foreground.
std::vector<Sample> CollectSamples(const Plane& workColour,
                                   const Plane& workTrimap,
                                   bool background,
                                   int32_t maxSamples) {
    std::vector<Sample> samples;
    const size_t pixels = workTrimap.PixelCount();
    int64_t classCount = 0;
    for (size_t p = 0; p < pixels; ++p) {
        if ((workTrimap.data[p] == 0) == background) {
            ++classCount;
        }
    }
    if (classCount == 0) {
        return samples;
    }
    const int64_t kept = std::min<int64_t>(maxSamples, classCount);
    const float step = static_cast<float>(kept) / static_cast<float>(classCount);
    // Starting one step below 1 selects the first class pixel. With 10 pixels and maxSamples 5,
    // step is 0.5 and pixels 1, 3, 5, 7 and 9 are taken; when the class fits within maxSamples,
    // step is 1 and all are taken.
    float accumulator = 1.0f - step;
    // With maxSamples 0 the accumulator starts at 1 and one sample is still taken, hence the
    // minimum of 1.
    samples.reserve(static_cast<size_t>(std::max<int64_t>(kept, 1)));
    for (size_t p = 0; p < pixels; ++p) {
        if ((workTrimap.data[p] == 0) != background) {
            continue;
        }
        accumulator += step;
        if (accumulator >= 1.0f) {
            accumulator -= 1.0f;
            const uint8_t* c = workColour.data.data() + p * 3;
            samples.push_back({{c[0], c[1], c[2]}});
        }
    }
    return samples;
}

namespace {

// Takes the samples by value because splitting reorders them.
void LearnOneClass(std::vector<Sample> samples, int32_t maxComponents, Mixture& mixture) {
    // A class of one sample has no covariance (divisor n - 1 = 0). It is kept as an empty
    // mixture: its density is 0 for every colour, which the terminal weights raise to the floor.
    if (samples.size() < 2) {
        mixture.clear();
        return;
    }
    SplitIntoComponents(samples.data(), static_cast<int32_t>(samples.size()), maxComponents, mixture);
}

}  // namespace

void LearnColourModels(const Plane& workColour,
                       const Plane& workTrimap,
                       int32_t foregroundComponents,
                       int32_t backgroundComponents,
                       int32_t maxSamples,
                       Mixture& foreground,
                       Mixture& background) {
    LearnOneClass(CollectSamples(workColour, workTrimap, false, maxSamples), foregroundComponents, foreground);
    LearnOneClass(CollectSamples(workColour, workTrimap, true, maxSamples), backgroundComponents, background);
}

float ComponentDensity(const Component& component, const uint8_t colour[3]) {
    const float d0 = static_cast<float>(colour[0]) - component.mean[0];
    const float d1 = static_cast<float>(colour[1]) - component.mean[1];
    const float d2 = static_cast<float>(colour[2]) - component.mean[2];
    const auto& s = component.inverseCovariance;
    const float q = d0 * d0 * s[0][0] + 2.0f * d0 * d1 * s[0][1] + 2.0f * d0 * d2 * s[0][2] + d1 * d1 * s[1][1] +
                    2.0f * d1 * d2 * s[1][2] + d2 * d2 * s[2][2];
    return component.weight * ExpF(component.logNorm - 0.5f * q);
}

// FitComponent gives every component weight 1, so this is a plain sum, not divided by the number
// of components.
float MixtureDensity(const Mixture& mixture, const uint8_t colour[3]) {
    float sum = 0.0f;
    for (const Component& component : mixture) {
        sum += ComponentDensity(component, colour);
    }
    return sum;
}

}  // namespace cutout
