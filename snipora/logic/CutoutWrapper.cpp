#include "snipora/logic/CutoutWrapper.h"

#include <algorithm>
#include <cmath>

#include "snipora/logic/SpareBuffers.h"

namespace edge {

CutoutParams MakeCutoutParams(const EdgeClipSettings& settings) {
    CutoutParams p{};
    p.reserved1 = 0;
    p.removeSmallRegions = 1;
    p.reserved3 = 0;
    p.reserved4 = 0;
    p.reduce = settings.reduce ? 1 : 0;
    p.reserved6 = 1024;
    p.reserved7 = 0.001f;
    p.iterations = 1;
    p.foregroundComponents = 3;
    p.backgroundComponents = 3;
    p.maxSamples = 1024;
    p.reserved12 = 0;
    p.smoothness = settings.smoothness;
    p.cropMargin = 32;
    p.foregroundIslandDivisor = 1000;
    p.backgroundHoleDivisor = 100;
    p.alphaBorderRadius = static_cast<int32_t>(std::floor(settings.alphaBorderRadius));
    p.maxWorkSize = 320;
    p.mode = settings.brushType != 0 ? 1 : 2;
    return p;
}

bool CCutoutWrapper::Fill(const PixelView& bitmap, const ClipRect& crop) {
    const int w = crop.Width(), h = crop.Height();
    if (!bitmap || w <= 0 || h <= 0 || crop.left < 0 || crop.top < 0 || crop.right > bitmap.width ||
        crop.bottom > bitmap.height)
        return false;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // Every byte is written below. May throw: nothing changed yet.
    std::vector<uint8_t> labels = SpareBuffers::TakeBytes(bytes), results = SpareBuffers::TakeBytes(bytes);
    size_t i = 0;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = &bitmap.at(crop.left, crop.top + y);
        for (int x = 0; x < w; ++x, i += 4) {
            const uint32_t p = row[x];
            labels[i] = results[i] = static_cast<uint8_t>(p >> 16);
            labels[i + 1] = results[i + 1] = static_cast<uint8_t>(p >> 8);
            labels[i + 2] = results[i + 2] = static_cast<uint8_t>(p);
            labels[i + 3] = kCutoutComputedForeground;
            results[i + 3] = 255;
        }
    }
    labels_.swap(labels);
    results_.swap(results);
    SpareBuffers::Give(labels);
    SpareBuffers::Give(results);
    label_ = CutoutImage{w, h, static_cast<int32_t>(std::min<size_t>(bytes, INT32_MAX)), 1, labels_.data()};
    result_ = CutoutImage{w, h, static_cast<int32_t>(std::min<size_t>(bytes, INT32_MAX)), 1, results_.data()};
    return true;
}

CCutoutWrapper::~CCutoutWrapper() {
    SpareBuffers::Give(labels_);
    SpareBuffers::Give(results_);
}

void CCutoutWrapper::Clear() {
    SpareBuffers::Give(labels_);
    SpareBuffers::Give(results_);
    label_ = CutoutImage{};
    result_ = CutoutImage{};
}

void CCutoutWrapper::StampSegment(int x0, int y0, int x1, int y1, int iParam) {
    if (Empty() || !Inside(x0, y0) || !Inside(x1, y1))
        return;
    const uint8_t code = settings_.brushType == 0 ? 0 : settings_.brushType == 1 ? 255 : 192;
    const float rb = settings_.brushRadius;
    const float ru = settings_.updateRadius;
    const int reach = static_cast<int>(std::floor(ru));
    const float rb2 = rb * rb;
    const float ru2 = ru * ru;
    const float ri = static_cast<float>(iParam) + rb;
    const float ri2 = ri * ri;
    const int left = std::clamp(std::min(x0, x1) - reach - 1, 0, label_.width - 1);
    const int right = std::clamp(std::max(x0, x1) + reach + 1, 0, label_.width - 1);
    const int top = std::clamp(std::min(y0, y1) - reach - 1, 0, label_.height - 1);
    const int bottom = std::clamp(std::max(y0, y1) + reach + 1, 0, label_.height - 1);
    const float dx = static_cast<float>(x1 - x0), dy = static_cast<float>(y1 - y0);
    const float length2 = dx * dx + dy * dy;
    // Most of the box cannot change: a lasso stamps hundreds of short segments whose boxes
    // overlap many times over, and a brush move stamps into what earlier moves marked. A pixel
    // farther from the segment than every ring keeps its label, and so does one that is unknown
    // already (or carries the brush's own user mark) outside the brush core, whichever ring it
    // lies in. Those pixels are passed over without the distance. The rings are bounded in
    // exact arithmetic with two pixels to spare, which covers the rounding of the
    // single-precision distance below (at most 8 ulp of |v|^2, under 2 for boxes of up to
    // 1400 pixels a side); larger boxes and radii take every pixel as before.
    const int segLeft = std::min(x0, x1), segRight = std::max(x0, x1);
    const int segTop = std::min(y0, y1), segBottom = std::max(y0, y1);
    // (The rings compare squares, so a radius counts by its size whatever its sign.)
    const double reachAll = std::max({std::fabs(static_cast<double>(rb)), std::fabs(static_cast<double>(ru)),
                                      std::fabs(static_cast<double>(ri))}) + 2.0;
    const bool bounded = right - left <= 1400 && bottom - top <= 1400 && reachAll < 4096.0;  // false for NaN
    const int coreReach = bounded ? static_cast<int>(std::floor(std::fabs(rb))) + 2 : 0;
    const bool keepsOwnMark = code == kCutoutUserBackground || code == kCutoutUserForeground;
    for (int y = top; y <= bottom; ++y) {
        int rowLeft = left, rowRight = right;
        if (bounded) {
            // Nearest row of the segment's box; a pixel of this row whose column lies more than
            // `half` beyond the segment's columns is farther than reachAll from every point.
            const int rowGap = std::max({0, segTop - y, y - segBottom});
            const double spare = reachAll * reachAll - static_cast<double>(rowGap) * rowGap;
            if (spare < 0.0)
                continue;
            const int half = static_cast<int>(std::ceil(std::sqrt(spare))) + 1;
            rowLeft = std::max(left, segLeft - half);
            rowRight = std::min(right, segRight + half);
        }
        const bool rowInCore = bounded && y >= segTop - coreReach && y <= segBottom + coreReach;
        const int coreLeft = rowInCore ? segLeft - coreReach : right + 1;
        const int coreRight = rowInCore ? segRight + coreReach : right;
        for (int x = rowLeft; x <= rowRight; ++x) {
            if (bounded && (x < coreLeft || x > coreRight)) {
                const uint8_t current = labels_[Index(x, y) + 3];
                if (current == kCutoutUnknown || (keepsOwnMark && current == code))
                    continue;
            }
            const float vx = static_cast<float>(x - x0), vy = static_cast<float>(y - y0);
            const float t = vx * dx + vy * dy;
            float d2;
            if (t <= 0.0f) {
                d2 = vx * vx + vy * vy;
            } else if (t >= length2) {
                const float ex = static_cast<float>(x - x1), ey = static_cast<float>(y - y1);
                d2 = ex * ex + ey * ey;
            } else {
                d2 = vx * vx + vy * vy - t * t / length2;
            }
            const size_t i = Index(x, y);
            uint8_t& label = labels_[i + 3];
            const uint8_t current = label;
            if (d2 < rb2) {
                label = code;
                if (code == 0 || code == 255)
                    results_[i + 3] = code;
            } else if (d2 < ru2 && current != 0 && current != 255) {
                label = kCutoutUnknown;
            } else if (d2 < ri2 && current != code) {
                label = kCutoutUnknown;
            }
        }
    }
}

EdgeRect CCutoutWrapper::RunCutout() {
    if (label_.width == 0)
        return EdgeRect{};
    const int w = label_.width, h = label_.height;
    EdgeRect r{w - 1, h - 1, 0, 0};
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = &labels_[Index(0, y)];
        for (int x = 0; x < w; ++x) {
            if (row[x * 4 + 3] != kCutoutUnknown)
                continue;
            r.minX = std::min(r.minX, x);
            r.maxX = std::max(r.maxX, x);
            r.minY = std::min(r.minY, y);
            r.maxY = std::max(r.maxY, y);
        }
    }
    const int e = static_cast<int>(std::floor(settings_.alphaBorderRadius)) + 32;
    r.minX = std::clamp(r.minX - e, 0, w - 1);
    r.minY = std::clamp(r.minY - e, 0, h - 1);
    r.maxX = std::clamp(r.maxX + e, 0, w - 1);
    r.maxY = std::clamp(r.maxY + e, 0, h - 1);
    if (doCutout_) {
        const CutoutParams params = MakeCutoutParams(settings_);
        // The library promises not to throw and to leave both buffers unchanged on failure;
        // a foreign exception still must not reach the window procedure.
        try {
            doCutout_(&label_, &result_, &params);
        } catch (...) {
        }
    }
    return r;
}

void CCutoutWrapper::ClearOutside() {
    if (Empty())
        return;
    const int w = label_.width, h = label_.height;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Every pixel is queued at most once: the queue never grows past the image.
    std::vector<uint8_t> visited = SpareBuffers::TakeBytes(count);
    std::vector<uint32_t> queue = SpareBuffers::TakeWords(count);
    std::fill(visited.begin(), visited.end(), uint8_t{0});
    size_t head = 0, tail = 0;
    auto seed = [&](int x, int y) {
        const size_t n = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
        if (visited[n] || labels_[n * 4 + 3] == kCutoutUserBackground)
            return;
        visited[n] = 1;
        queue[tail++] = static_cast<uint32_t>(n);
    };
    for (int x = 0; x < w; ++x) {
        seed(x, 0);
        seed(x, h - 1);
    }
    for (int y = 0; y < h; ++y) {
        seed(0, y);
        seed(w - 1, y);
    }
    while (head < tail) {
        const size_t n = static_cast<size_t>(queue[head++]);
        results_[n * 4 + 3] = 0;
        labels_[n * 4 + 3] = kCutoutComputedBackground;
        const int x = static_cast<int>(n % static_cast<size_t>(w)), y = static_cast<int>(n / static_cast<size_t>(w));
        if (x > 0)
            seed(x - 1, y);
        if (x + 1 < w)
            seed(x + 1, y);
        if (y > 0)
            seed(x, y - 1);
        if (y + 1 < h)
            seed(x, y + 1);
    }
    SpareBuffers::Give(visited);
    SpareBuffers::Give(queue);
}

}  // namespace edge
