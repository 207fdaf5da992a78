// The Edge clip without windows, natively: the window-free core (EdgeClipCore) with the real
// library, on a photograph stretched over a 1920 x 1080 bitmap, as scripts/bench-edge drives the
// program under Wine: an elliptic lasso of points 6 pixels apart (700 x 500 by default), then five
// strokes of 64 moves across the cut's left part, each undone. Times the lasso's release (stamps,
// library, flood, bitmap, first undo record), the recomputing moves (every eighth: library and
// bitmap update, no composition or repaint) and Undo; wall-clock and processor time of the
// thread. Every clip runs in one process, one after the other, as the resident program makes them.
// The checksum of the bitmap after the first clip's release and after its strokes shows that
// two builds produce the same pixels.
//
// Usage: edge_core_bench [photograph.ppm] [clips] [lasso-width lasso-height]
//   (scripts/setup-bench writes the photographs to build/bench-data; coffee.ppm by default)
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cutout.h"
#include "snipora/logic/EdgeClipCore.h"

namespace {

using namespace edge;

// The registry in memory: every key missing at first, so both sets take their defaults.
class MemoryStore : public EdgeValueStore {
public:
    bool KeyExists(EdgeSet set) override { return numbers_.count(set) != 0; }
    bool CreateKey(EdgeSet set) override {
        numbers_[set];
        texts_[set];
        return true;
    }
    std::optional<uint32_t> ReadDWORD(EdgeSet set, const wchar_t* name) override {
        auto& values = numbers_[set];
        auto v = values.find(name);
        return v == values.end() ? std::nullopt : std::optional<uint32_t>(v->second);
    }
    std::optional<std::wstring> ReadString(EdgeSet set, const wchar_t* name) override {
        auto& values = texts_[set];
        auto v = values.find(name);
        return v == values.end() ? std::nullopt : std::optional<std::wstring>(v->second);
    }
    void WriteDWORD(EdgeSet set, const wchar_t* name, uint32_t value) override { numbers_[set][name] = value; }
    void WriteString(EdgeSet set, const wchar_t* name, const std::wstring& text) override { texts_[set][name] = text; }

private:
    std::map<EdgeSet, std::map<std::wstring, uint32_t>> numbers_;
    std::map<EdgeSet, std::map<std::wstring, std::wstring>> texts_;
};

struct Timer {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = CpuMs();
    static double CpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    void Stop(std::vector<double>& walls, std::vector<double>& cpus) const {
        walls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count());
        cpus.push_back(CpuMs() - cpu);
    }
};

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

uint64_t Checksum(const std::vector<uint32_t>& pixels, uint64_t h) {
    for (uint32_t p : pixels)
        h = (h ^ p) * 1099511628211ull;
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "build/bench-data/coffee.ppm";
    const int clips = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int lw = argc > 4 ? std::atoi(argv[3]) : 700, lh = argc > 4 ? std::atoi(argv[4]) : 500;
    const int w = 1920, h = 1080;

    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int sw = 0, sh = 0, maxValue = 0;
    if (!(in >> magic >> sw >> sh >> maxValue) || magic != "P6" || maxValue != 255 || sw <= 0 || sh <= 0) {
        std::printf("cannot read the photograph %s (run scripts/setup-bench)\n", path.c_str());
        return 2;
    }
    in.get();
    std::vector<uint8_t> rgb(static_cast<size_t>(sw) * sh * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    std::vector<uint32_t> screen(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y * sh / h) * sw + static_cast<size_t>(x * sw / w)) * 3];
            screen[static_cast<size_t>(y) * w + x] = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }

    std::vector<EdgeClipCore::Point> lasso;
    const int steps = std::max(16, static_cast<int>(3.14159265 * (lw + lh) / 2 / 6));
    for (int i = 0; i <= steps; ++i) {
        const double a = 2 * 3.14159265358979 * i / steps;
        lasso.push_back({w / 2 + static_cast<int>(std::lround(lw / 2.0 * std::cos(a))),
                         h / 2 + static_cast<int>(std::lround(lh / 2.0 * std::sin(a)))});
    }

    std::vector<double> releaseWall, releaseCpu, moveWall, moveCpu, undoWall, undoCpu;
    uint64_t checksum = 1469598103934665603ull;
    EdgeGlobals globals;  // process-wide, as in the program
    std::vector<uint32_t> bitmap;
    for (int clip = 0; clip < clips; ++clip) {
        bitmap = screen;
        MemoryStore store;
        EdgeClipCore core(store, globals, &DoCutout);
        const auto view = [&bitmap, w, h] { return PixelView{bitmap.data(), w, h, w}; };
        core.OnButtonDown(lasso.front().x, lasso.front().y);
        for (size_t i = 1; i + 1 < lasso.size(); ++i)
            core.OnDrag(view, lasso[i].x, lasso[i].y);
        const Timer release;
        core.OnDrag(view, lasso.back().x, lasso.back().y);
        core.OnButtonUp(lasso.back().x, lasso.back().y);
        release.Stop(releaseWall, releaseCpu);
        if (clip == 0)
            checksum = Checksum(bitmap, checksum);

        const ClipRect r = core.GetClipRect();
        const int cy = (r.top + r.bottom) / 2;
        for (int stroke = 0; stroke < 5; ++stroke) {
            const int type = stroke % 2 == 1 ? 0 : 1;
            const int x0 = r.left + r.Width() / 5, y0 = cy - 60 + stroke * 20;
            core.EditClipPictureByEdge(x0, y0, type, 0);
            for (int i = 1; i <= 64; ++i) {
                const Timer move;
                core.EditClipPictureByEdge(x0 + i * 3, y0 + i % 5, type, 1);
                if (i % 8 == 0)
                    move.Stop(moveWall, moveCpu);
            }
            core.EditClipPictureByEdge(x0 + 64 * 3, y0 + 4, type, 2);
            const Timer undo;
            core.Rollback();
            undo.Stop(undoWall, undoCpu);
        }
        if (clip == 0)
            checksum = Checksum(bitmap, checksum);
        std::printf("clip %d: release %.1f ms (processor %.1f ms)\n", clip + 1, releaseWall.back(), releaseCpu.back());
    }
    std::printf("1920x1080, lasso %dx%d, %d clips\n", lw, lh, clips);
    std::printf("  lasso release: median %.1f ms, processor %.1f ms\n", Median(releaseWall), Median(releaseCpu));
    std::printf("  recomputing move (library + bitmap): median %.2f ms, processor %.2f ms\n", Median(moveWall),
                Median(moveCpu));
    std::printf("  undo: median %.2f ms, processor %.2f ms\n", Median(undoWall), Median(undoCpu));
    std::printf("  bitmap checksum %016llx\n", static_cast<unsigned long long>(checksum));
    return 0;
}
