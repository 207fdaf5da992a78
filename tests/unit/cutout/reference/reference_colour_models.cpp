// Colour models written from their definition: even sampling of each class, top-down binary
// splitting into at most K Gaussians, each fitted by mean, covariance and a Jacobi
// eigen-decomposition with an eigenvalue floor.
//
// The definition is single precision throughout, and the cut depends on the last bit, so every
// float operation below rounds where the definition rounds: sums in sample order, products
// left to right as the formulas are written, and each Jacobi rotation as J^T A first, then
// times J. A rotation changes only rows and columns p and q; the other entries of the full
// matrix products are sums of exact zeros and ones and come out unchanged.
#include <algorithm>
#include <cmath>
#include <utility>

#include "reference_internal.h"

namespace cutout_reference {

namespace {

struct Sample {
    float c[3];
};

float Dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Off-diagonal positions in the order the pivot search and the off-diagonal sum visit them.
constexpr int kPivotOrder[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};

// Rotates a toward diagonal form by at most 50 Jacobi rotations; the columns of v become the
// eigenvectors of the diagonal entries.
void JacobiEigen(float a[3][3], float v[3][3]) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            v[i][j] = i == j ? 1.0f : 0.0f;
        }
    }
    float previousOff = 0.0f;
    for (int rotation = 1; rotation <= 50; ++rotation) {
        int p = 0;
        int q = 1;
        for (const auto& position : kPivotOrder) {
            if (std::fabs(a[position[0]][position[1]]) > std::fabs(a[p][q])) {
                p = position[0];
                q = position[1];
            }
        }
        float c = 1.0f;
        float s = 0.0f;
        if (std::fabs(a[p][q]) > 0.0001f) {
            const float theta = (a[q][q] - a[p][p]) / (2.0f * a[p][q]);
            const float root = std::sqrt(theta * theta + 1.0f);
            const float t = theta >= 0.0f ? 1.0f / (theta + root) : -1.0f / (root - theta);
            c = 1.0f / std::sqrt(t * t + 1.0f);
            s = t * c;
        }
        // J is the identity except J(p,p) = J(q,q) = c, J(p,q) = s, J(q,p) = -s.
        for (int j = 0; j < 3; ++j) {  // a <- J^T a: rows p and q
            const float rowP = a[p][j];
            const float rowQ = a[q][j];
            a[p][j] = c * rowP - s * rowQ;
            a[q][j] = s * rowP + c * rowQ;
        }
        for (int i = 0; i < 3; ++i) {  // a <- a J and v <- v J: columns p and q
            const float aP = a[i][p];
            const float aQ = a[i][q];
            a[i][p] = c * aP - s * aQ;
            a[i][q] = s * aP + c * aQ;
            const float vP = v[i][p];
            const float vQ = v[i][q];
            v[i][p] = c * vP - s * vQ;
            v[i][q] = s * vP + c * vQ;
        }
        float off = 0.0f;
        for (const auto& position : kPivotOrder) {
            const float value = a[position[0]][position[1]];
            off += value * value;
        }
        if (rotation >= 4 && !(off < previousOff)) {
            return;
        }
        previousOff = off;
    }
}

// Indices of the diagonal in descending order, by the comparison network and its tie table.
void DescendingOrder(const float d[3], int order[3]) {
    static constexpr int kOrders[8][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0},
                                          {0, 2, 1}, {2, 0, 1}, {0, 1, 2}, {0, 1, 2}};
    int s = 0;
    if (d[1] < d[0]) {
        s += 4;
    }
    if (d[2] < d[1]) {
        s += 2;
    }
    if (d[2] > d[0]) {
        s += 1;
    }
    std::copy(kOrders[s], kOrders[s] + 3, order);
}

// Signed minor of c without row r and column k (the cofactor C(r, k)).
float Cofactor(const float c[3][3], int r, int k) {
    const int r1 = r == 0 ? 1 : 0;
    const int r2 = r == 2 ? 1 : 2;
    const int k1 = k == 0 ? 1 : 0;
    const int k2 = k == 2 ? 1 : 2;
    const float minor = c[r1][k1] * c[r2][k2] - c[r1][k2] * c[r2][k1];
    return (r + k) % 2 == 0 ? minor : -minor;
}

struct Fit {
    Component component;
    float score = 0.0f;       // largest eigenvalue of the covariance
    float direction[3] = {};  // its eigenvector
};

// One Gaussian from at least two samples.
Fit FitGaussian(const Sample* x, int32_t n) {
    Fit fit;
    Component& g = fit.component;
    for (int ch = 0; ch < 3; ++ch) {
        float sum = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            sum += x[i].c[ch];
        }
        g.mean[ch] = sum / static_cast<float>(n);
    }
    // Covariance: the sums of d_i * d_j over the samples; the matrix is symmetric because
    // d_i * d_j and d_j * d_i round alike.
    float cov[3][3] = {};
    for (int r = 0; r < 3; ++r) {
        for (int k = r; k < 3; ++k) {
            float sum = 0.0f;
            for (int32_t i = 0; i < n; ++i) {
                sum += (x[i].c[r] - g.mean[r]) * (x[i].c[k] - g.mean[k]);
            }
            cov[r][k] = sum / static_cast<float>(n - 1);
            cov[k][r] = cov[r][k];
        }
    }
    for (int r = 0; r < 3; ++r) {
        cov[r][r] += 0.00001f;
    }

    float a[3][3];
    std::copy(&cov[0][0], &cov[0][0] + 9, &a[0][0]);
    float v[3][3];
    JacobiEigen(a, v);
    const float diagonal[3] = {a[0][0], a[1][1], a[2][2]};
    int order[3];
    DescendingOrder(diagonal, order);
    float lambda[3];
    float vectors[3][3];  // vectors[k]: eigenvector of lambda[k]
    for (int k = 0; k < 3; ++k) {
        lambda[k] = diagonal[order[k]];
        for (int i = 0; i < 3; ++i) {
            vectors[k][i] = v[i][order[k]];
        }
    }
    fit.score = lambda[0];
    std::copy(vectors[0], vectors[0] + 3, fit.direction);

    const float eigenFloor = std::max(0.001f * (lambda[0] + lambda[1] + lambda[2]), 0.1f);
    if (lambda[2] < eigenFloor) {
        for (int k = 0; k < 3; ++k) {
            lambda[k] = std::max(lambda[k], eigenFloor);
        }
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                float sum = 0.0f;
                for (int e = 0; e < 3; ++e) {
                    sum += lambda[e] * vectors[e][r] * vectors[e][k];
                }
                cov[r][k] = sum;
            }
        }
    }
    const float det = lambda[0] * lambda[1] * lambda[2];
    g.weight = 1.0f;
    g.logNorm = -0.5f * LogF(std::max(6.2831855f * det, kDensityFloor));
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            g.covariance[r][k] = cov[r][k];
            g.inverseCovariance[r][k] = Cofactor(cov, k, r) / det;  // adjugate / det
        }
    }
    return fit;
}

// Orchard-Bouman splitting: repeatedly halve the component of largest spread across the plane
// through its mean normal to its main axis, until there are k components or a half would have
// fewer than four samples.
Mixture Split(std::vector<Sample>& samples, int32_t k) {
    struct Part {
        int32_t begin;
        int32_t end;
        Fit fit;
    };
    std::vector<Part> parts;
    const int32_t n = static_cast<int32_t>(samples.size());
    parts.push_back({0, n, FitGaussian(samples.data(), n)});
    while (static_cast<int32_t>(parts.size()) < k) {
        size_t widest = 0;
        for (size_t n = 1; n < parts.size(); ++n) {
            if (parts[n].fit.score > parts[widest].fit.score) {
                widest = n;
            }
        }
        Part& part = parts[widest];
        const float* axis = part.fit.direction;
        const float threshold = Dot(axis, part.fit.component.mean);
        // Samples below the threshold go to the front; the sample where the cursors meet is
        // not compared and stays in the back half.
        int32_t front = part.begin;
        int32_t back = part.end - 1;
        while (front < back) {
            if (threshold > Dot(axis, samples[front].c)) {
                ++front;
            } else {
                std::swap(samples[front], samples[back]);
                --back;
            }
        }
        if (front - part.begin < 4 || part.end - front < 4) {
            break;
        }
        Part backHalf{front, part.end, FitGaussian(samples.data() + front, part.end - front)};
        part.end = front;
        part.fit = FitGaussian(samples.data() + part.begin, part.end - part.begin);
        parts.push_back(backHalf);
    }
    Mixture mixture;
    for (const Part& part : parts) {
        mixture.push_back(part.fit.component);
    }
    return mixture;
}

}  // namespace

void LearnColourModels(const Plane& workColour,
                       const Plane& workTrimap,
                       int32_t foregroundComponents,
                       int32_t backgroundComponents,
                       int32_t maxSamples,
                       Mixture& foreground,
                       Mixture& background) {
    // Class 0: not hard background (foreground and unknown); class 1: hard background.
    const size_t pixels = workTrimap.PixelCount();
    int64_t count[2] = {0, 0};
    for (size_t p = 0; p < pixels; ++p) {
        ++count[workTrimap.data[p] == 0 ? 1 : 0];
    }
    // Keep min(maxSamples, n) of the n pixels of a class, evenly spaced by a single-precision
    // accumulator; the first pixel of the class is always kept.
    float step[2];
    float accumulator[2];
    for (int c = 0; c < 2; ++c) {
        step[c] = count[c] == 0
                      ? 0.0f
                      : static_cast<float>(std::min<int64_t>(maxSamples, count[c])) / static_cast<float>(count[c]);
        accumulator[c] = 1.0f - step[c];
    }
    std::vector<Sample> samples[2];
    for (size_t p = 0; p < pixels; ++p) {
        const int c = workTrimap.data[p] == 0 ? 1 : 0;
        accumulator[c] += step[c];
        if (accumulator[c] >= 1.0f) {
            accumulator[c] -= 1.0f;
            const uint8_t* colour =
                workColour.At(static_cast<int32_t>(p % workColour.width), static_cast<int32_t>(p / workColour.width));
            samples[c].push_back(
                {{static_cast<float>(colour[0]), static_cast<float>(colour[1]), static_cast<float>(colour[2])}});
        }
    }
    // A class of fewer than two samples has no covariance; its density is 0 everywhere (an
    // empty mixture), which the terminal weights raise to the floor.
    foreground = samples[0].size() < 2 ? Mixture() : Split(samples[0], foregroundComponents);
    background = samples[1].size() < 2 ? Mixture() : Split(samples[1], backgroundComponents);
}

float ComponentDensity(const Component& g, const uint8_t colour[3]) {
    const float d0 = static_cast<float>(colour[0]) - g.mean[0];
    const float d1 = static_cast<float>(colour[1]) - g.mean[1];
    const float d2 = static_cast<float>(colour[2]) - g.mean[2];
    const auto& s = g.inverseCovariance;
    float q = d0 * d0 * s[0][0];
    q += 2.0f * d0 * d1 * s[0][1];
    q += 2.0f * d0 * d2 * s[0][2];
    q += d1 * d1 * s[1][1];
    q += 2.0f * d1 * d2 * s[1][2];
    q += d2 * d2 * s[2][2];
    return g.weight * ExpF(g.logNorm - 0.5f * q);
}

float MixtureDensity(const Mixture& mixture, const uint8_t colour[3]) {
    float density = 0.0f;
    for (const Component& g : mixture) {
        density += ComponentDensity(g, colour);
    }
    return density;
}

}  // namespace cutout_reference
