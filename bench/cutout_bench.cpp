// Cutout benchmark: the Edge clip's own calls on photographs and screen-like images, timed side
// by side with OpenCV's grabCut (one iteration, initialised from the same labels) when OpenCV is
// available. Prints the minimum and median milliseconds of each case and the ratio of medians to
// the peer. Outputs are checked byte for byte against the reference implementation when it is
// linked in. Repeated calls run on one thread, as the Edge clip makes them.
//
// Usage: cutout_bench [image-dir] [repetitions] [filter]
//   image-dir holds binary PPM photographs (scripts/setup-bench writes them to build/bench-data);
//   filter keeps only the cases whose "stage/image" name contains it (stages small, lasso, brush,
//   large; e.g. "brush/", "/astronaut")
//   and then leaves out the peer, for profiling.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cutout.h"

#ifdef CUTOUT_BENCH_REFERENCE
#include "reference/reference_internal.h"
#endif
#ifdef CUTOUT_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Rows follow each other without padding, so pixel (x, y) starts at byte (y * width + x) * 3.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data;  // 3 bytes per pixel
};

// Accepts only binary "P6" files with a maximum of 255, one byte per channel. A file that cannot
// be opened fails at the first extraction and gives false like a bad header.
bool ReadPpm(const std::string& path, Rgb& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> image.width >> image.height >> maxValue) || magic != "P6" || maxValue != 255) {
        return false;
    }
    // Exactly one whitespace byte separates the header from the pixels. Left unread, it would
    // become the first red value and shift every channel by one.
    in.get();
    image.data.resize(static_cast<size_t>(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.data.data()), static_cast<std::streamsize>(image.data.size()));
    // A file with fewer bytes than its size promises sets the stream's fail state, so it is
    // reported as unreadable.
    return static_cast<bool>(in);
}

// Bilinear scaling: each output pixel blends the four source pixels around the matching position,
// for each channel separately.
Rgb Resize(const Rgb& source, int w, int h) {
    Rgb out;
    out.width = w;
    out.height = h;
    out.data.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        // Pixel centres are matched, not corners. Halving 100 rows to 50 puts output row 0 at 0.5
        // * 2 - 0.5 = 0.5, an even mix of source rows 0 and 1.
        const double sy = (y + 0.5) * source.height / h - 0.5;
        const int y0 = std::clamp(static_cast<int>(std::floor(sy)), 0, source.height - 1);
        const int y1 = std::min(y0 + 1, source.height - 1);
        // Enlarging puts the outermost rows beyond the source: when doubling, row 0 falls at
        // -0.25. With y0 clamped to 0 and the fraction clamped to 0, the edge row is repeated
        // instead of extrapolated.
        const double fy = std::clamp(sy - y0, 0.0, 1.0);
        for (int x = 0; x < w; ++x) {
            const double sx = (x + 0.5) * source.width / w - 0.5;
            const int x0 = std::clamp(static_cast<int>(std::floor(sx)), 0, source.width - 1);
            const int x1 = std::min(x0 + 1, source.width - 1);
            const double fx = std::clamp(sx - x0, 0.0, 1.0);
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int xx, int yy) {
                    return source.data[(static_cast<size_t>(yy) * source.width + xx) * 3 + c];
                };
                const double v = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
                                 (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
                // The weights add up to 1, so the blend stays within 0 to 255 and fits the byte
                // after rounding.
                out.data[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(std::lround(v));
            }
        }
    }
    return out;
}

// A screen clip: flat window backgrounds, title bars, lines of text-like glyphs, buttons.
Rgb Screen(int w, int h, unsigned seed) {
    Rgb s;
    s.width = w;
    s.height = h;
    s.data.resize(static_cast<size_t>(w) * h * 3);
    // Fills a half-open rectangle clipped to the image, so windows placed below may hang over the
    // right and bottom edges.
    auto fill = [&](int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) {
                uint8_t* p = &s.data[(static_cast<size_t>(y) * w + x) * 3];
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
        }
    };
    // A linear congruential generator on wrapping unsigned arithmetic: one seed gives the same
    // picture on every run, which keeps timings comparable. The shift drops the lowest bits, whose
    // periods are short, and the values run from 0 to 65535.
    unsigned state = seed;
    auto next = [&]() {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFF;
    };
    fill(0, 0, w, h, 0, 99, 177);  // desktop
    for (int win = 0; win < 4; ++win) {
        // For a width of 1000 the left edge falls in 0 to 749 and the window is 250 to 749 wide.
        // Later windows cover earlier ones.
        const int x0 = static_cast<int>(next() % (w * 3 / 4));
        const int y0 = static_cast<int>(next() % (h * 3 / 4));
        const int x1 = x0 + w / 4 + static_cast<int>(next() % (w / 2));
        const int y1 = y0 + h / 4 + static_cast<int>(next() % (h / 2));
        fill(x0 - 1, y0 - 1, x1 + 1, y1 + 1, 90, 90, 90);
        fill(x0, y0, x1, y1, 250, 250, 250);
        fill(x0, y0, x1, y0 + 30, 230, 230, 235);
        for (int line = y0 + 45; line + 14 < y1; line += 20) {
            for (int x = x0 + 10; x + 8 < x1 - 10;) {
                const int glyph = 4 + static_cast<int>(next() % 6);
                // One glyph in seven on average is left out as a gap between words. The order and
                // number of next() calls decide everything drawn afterwards, so adding a call
                // changes the whole picture for a seed.
                if (next() % 7 != 0) {
                    fill(x, line + static_cast<int>(next() % 3), x + glyph - 1, line + 11, 20, 20, 20);
                }
                x += glyph + 1;
            }
        }
        fill(x1 - 90, y1 - 40, x1 - 10, y1 - 12, 0, 120, 215);
    }
    return s;
}

// One set of inputs for DoCutout. Both buffers hold four bytes per pixel: three of colour, then
// the label in `labels` and the alpha in `result`.
struct Call {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> labels;
    std::vector<uint8_t> result;
    CutoutParams params{};
};

// One fixed set of settings for all stages, so that only the mode, the image and the labels differ
// between cases. The single iteration matches the one given to grabCut.
CutoutParams EdgeParams(int mode) {
    CutoutParams p{};
    p.removeSmallRegions = 1;
    p.reduce = 1;
    p.reserved6 = 1024;
    p.reserved7 = 0.001f;
    p.iterations = 1;
    p.foregroundComponents = 3;
    p.backgroundComponents = 3;
    p.maxSamples = 1024;
    p.smoothness = 30.0f;
    p.cropMargin = 32;
    p.foregroundIslandDivisor = 1000;
    p.backgroundHoleDivisor = 100;
    p.alphaBorderRadius = 3;
    p.maxWorkSize = 320;
    p.mode = mode;
    return p;
}

// Starts every pixel as computed foreground (192) with full alpha. The stamping functions then
// overwrite the fourth bytes, so they must run after this and before any timing.
Call Prepare(const Rgb& image, int mode) {
    Call c;
    c.width = image.width;
    c.height = image.height;
    c.labels.resize(static_cast<size_t>(c.width) * c.height * 4);
    c.result.resize(c.labels.size());
    for (size_t p = 0; p < static_cast<size_t>(c.width) * c.height; ++p) {
        std::memcpy(&c.labels[p * 4], &image.data[p * 3], 3);
        std::memcpy(&c.result[p * 4], &image.data[p * 3], 3);
        c.labels[p * 4 + 3] = 192;
        c.result[p * 4 + 3] = 255;
    }
    c.params = EdgeParams(mode);
    return c;
}

// Lasso stage: a closed, wobbly outline; the line itself is user background (remove brush) and
// a band of `band` pixels along it is unknown.
void StampOutline(Call& c, double cx, double cy, double rx, double ry, double band) {
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // Dividing by the radii turns the ellipse into a unit circle, so the angle and
            // distance are measured there. The two sines move the outline by at most 0.09 of the
            // radius.
            const double angle = std::atan2((y - cy) / ry, (x - cx) / rx);
            const double wobble = 1.0 + 0.06 * std::sin(5 * angle) + 0.03 * std::sin(11 * angle + 1.0);
            const double d = std::hypot((x - cx) / rx, (y - cy) / ry) - wobble;
            // The shorter radius converts the distance to pixels, so the band is widest along the
            // longer axis. With radii 380 and 250 and a band of 20, the limit of 10 means d <
            // 0.04: about 10 pixels each way vertically and 15 horizontally.
            const double pixels = std::fabs(d) * std::min(rx, ry);
            uint8_t* l = &c.labels[(static_cast<size_t>(y) * c.width + x) * 4];
            // The line is tested first because it lies inside the band. Only its alpha is cleared;
            // the band keeps 255, and pixels beyond the band keep the label from Prepare on both
            // sides of the outline.
            if (pixels < 2.0) {
                l[3] = 0;
                c.result[(static_cast<size_t>(y) * c.width + x) * 4 + 3] = 0;
            } else if (pixels < band / 2) {
                l[3] = 128;
            }
        }
    }
}

// Brush stage: the labels after a lasso (inside computed foreground, outside computed
// background), then one brush segment with brush radius 1 and update radius 30.
void StampBrush(Call& c, int x0, int y0, int x1, int y1, bool add) {
    const double cx = c.width / 2.0;
    const double cy = c.height / 2.0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const bool inside = std::hypot((x - cx) / (c.width * 0.35), (y - cy) / (c.height * 0.35)) < 1.0;
            const size_t p = (static_cast<size_t>(y) * c.width + x) * 4;
            c.labels[p + 3] = inside ? 192 : 64;
            c.result[p + 3] = inside ? 255 : 0;
        }
    }
    // An adding stroke marks user foreground (255), a removing one user background (0), in the
    // labels and the alpha alike.
    const uint8_t b = add ? 255 : 0;
    const float rb = 1.0f;
    const float ru = 30.0f;
    const float dx = static_cast<float>(x1 - x0);
    const float dy = static_cast<float>(y1 - y0);
    const float length = dx * dx + dy * dy;
    // The box reaches one pixel further than the update radius of 30 on each side and is clamped
    // to the image, so no pixel the stroke can change is missed.
    for (int y = std::max(std::min(y0, y1) - 31, 0); y <= std::min(std::max(y0, y1) + 31, c.height - 1); ++y) {
        for (int x = std::max(std::min(x0, x1) - 31, 0); x <= std::min(std::max(x0, x1) + 31, c.width - 1); ++x) {
            const float vx = static_cast<float>(x - x0);
            const float vy = static_cast<float>(y - y0);
            // `t` is the projection on the segment times its length, and `length` is the squared
            // length, so the two compare without a root. A segment of (12, 16) has length 400; its
            // midpoint (6, 8) gives t = 200 and d2 = 36 + 64 - 40000 / 400 = 0. A segment of no
            // length gives t = 0 and takes the first branch, which avoids dividing by zero.
            const float t = vx * dx + vy * dy;
            float d2;
            if (t <= 0) {
                d2 = vx * vx + vy * vy;
            } else if (t >= length) {
                d2 = static_cast<float>((x - x1) * (x - x1) + (y - y1) * (y - y1));
            } else {
                d2 = vx * vx + vy * vy - t * t / length;
            }
            const size_t p = (static_cast<size_t>(y) * c.width + x) * 4;
            if (d2 < rb * rb) {
                c.labels[p + 3] = b;
                // The core of the stroke sets the alpha too. The ring around it only becomes
                // unknown (128) and keeps the alpha left by the lasso.
                c.result[p + 3] = b;
            } else if (d2 < ru * ru && c.labels[p + 3] != 0 && c.labels[p + 3] != 255) {
                c.labels[p + 3] = 128;
            }
        }
    }
}

// Counts from the start of the process, so Measure takes the difference of two readings.
double ProcessCpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Takes a copy, which leaves the caller's series in order, and returns the upper middle value of
// an even count. The series must not be empty; callers test for that or have measured at least
// once.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall-clock and processor time of repeated calls. On a machine shared with other work the
// processor time (all threads of this process) is the steadier figure: it leaves out the time
// the process waited for a core.
struct Timing {
    double min = 0;
    double median = 0;
    double cpuMin = 0;
    double cpuMedian = 0;
};

// Collects one wall-clock and one processor figure for each Measure call. Result needs at least
// one of them, since it dereferences the smallest element.
class Timer {
public:
    void Measure(const std::function<void()>& body) {
        // The processor clock is read outside the wall-clock pair, so the cost of reading it does
        // not enter the wall time.
        const double cpu = ProcessCpuMillis();
        const auto start = std::chrono::steady_clock::now();
        body();
        wall_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu_.push_back(ProcessCpuMillis() - cpu);
    }
    Timing Result() const {
        return {*std::min_element(wall_.begin(), wall_.end()), Median(wall_),
                *std::min_element(cpu_.begin(), cpu_.end()), Median(cpu_)};
    }

private:
    std::vector<double> wall_;
    std::vector<double> cpu_;
};

Timing TimeCutout(const Call& input, int repetitions) {
    Timer timer;
    for (int r = 0; r < repetitions; ++r) {
        // The call gets writable buffers, so each run starts from a fresh copy of the same input.
        // The copy is made outside Measure and is not timed.
        Call c = input;
        CutoutImage label{c.width, c.height, c.width * c.height * 4, 1, c.labels.data()};
        CutoutImage result{c.width, c.height, c.width * c.height * 4, 1, c.result.data()};
        timer.Measure([&] { DoCutout(&label, &result, &c.params); });
    }
    return timer.Result();
}

// "identical", "DIFFERENT" or "-" (no reference linked).
const char* CheckAgainstReference(const Call& input) {
#ifdef CUTOUT_BENCH_REFERENCE
    // Each implementation works on its own copy, and both buffers are compared afterwards, so a
    // difference in the labels counts as much as one in the result.
    Call fast = input;
    Call reference = input;
    CutoutImage l1{fast.width, fast.height, 0, 1, fast.labels.data()};
    CutoutImage r1{fast.width, fast.height, 0, 1, fast.result.data()};
    DoCutout(&l1, &r1, &fast.params);
    CutoutImage l2{reference.width, reference.height, 0, 1, reference.labels.data()};
    CutoutImage r2{reference.width, reference.height, 0, 1, reference.result.data()};
    cutout_reference::DoCutout(&l2, &r2, &reference.params);
    return fast.labels == reference.labels && fast.result == reference.result ? "identical" : "DIFFERENT";
#else
    (void)input;
    return "-";
#endif
}

Timing TimeGrabCut(const Call& input, int repetitions) {
#ifdef CUTOUT_BENCH_OPENCV
    cv::Mat image(input.height, input.width, CV_8UC3);
    cv::Mat initial(input.height, input.width, CV_8UC1);
    for (int y = 0; y < input.height; ++y) {
        for (int x = 0; x < input.width; ++x) {
            const uint8_t* l = &input.labels[(static_cast<size_t>(y) * input.width + x) * 4];
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(l[0], l[1], l[2]);
            const uint8_t label = l[3];
            // Both background labels and both foreground labels become fixed for grabCut, which
            // leaves only the unknown pixels (128) open to change, entered as probable foreground.
            initial.at<uint8_t>(y, x) = (label == 0 || label == 64)      ? cv::GC_BGD
                                        : (label == 192 || label == 255) ? cv::GC_FGD
                                                                         : cv::GC_PR_FGD;
        }
    }
    Timer timer;
    for (int r = 0; r < repetitions; ++r) {
        // grabCut writes its answer into the mask and its colour models into bgd and fgd. A cloned
        // mask and empty models make every run start from the same state; the rectangle is ignored
        // when starting from a mask.
        cv::Mat mask = initial.clone();
        cv::Mat bgd;
        cv::Mat fgd;
        timer.Measure([&] { cv::grabCut(image, mask, cv::Rect(), bgd, fgd, 1, cv::GC_INIT_WITH_MASK); });
    }
    return timer.Result();
#else
    (void)input;
    (void)repetitions;
    return {};
#endif
}

struct Scene {
    std::string name;
    Rgb image;
};

// Runs one call in a forked child, because peak memory is a high-water mark that never falls: in
// this process, earlier calls could already have raised it and hidden the growth.
long PeakKilobytesOfChild(const Call& input) {
    const pid_t child = fork();
    if (child == 0) {
        Call c = input;
        CutoutImage label{c.width, c.height, c.width * c.height * 4, 1, c.labels.data()};
        CutoutImage result{c.width, c.height, c.width * c.height * 4, 1, c.result.data()};
        struct rusage before {};
        getrusage(RUSAGE_SELF, &before);
        DoCutout(&label, &result, &c.params);
        struct rusage after {};
        getrusage(RUSAGE_SELF, &after);
        // Report the growth of the peak over the inputs already held.
        const long growth = after.ru_maxrss - before.ru_maxrss;
        // An exit status carries only 8 bits, so the growth, in kilobytes on Linux, is sent as
        // whole mebibytes and capped at 250: 51200 becomes 50. _exit skips the flush of output
        // buffers inherited from the parent, which would print their text twice.
        _exit(static_cast<int>(std::min<long>(growth / 1024, 250)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A stage of calls with a 20-pixel band along a closed outline around the middle of each scene
// (the object), timed beside grabCut when the peer is on. Returns nothing; prints one row per
// scene and a summary line.
void RunOutlineStage(const std::vector<Scene>& scenes,
                     int repetitions,
                     bool peer,
                     const std::function<bool(const std::string&)>& selected) {
    std::printf("%-12s %9s %13s %13s %15s %13s %9s\n", "image", "size", "ms min/med", "cpu min/med", "grabCut ms/cpu",
                "ratio ms/cpu", "output");
    std::vector<double> medians;
    std::vector<double> cpuMedians;
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    for (const Scene& s : scenes) {
        if (!selected(s.name)) {
            continue;
        }
        const int w = s.image.width;
        const int h = s.image.height;
        Call c = Prepare(s.image, 2);
        // On a 1000 x 700 image the radii are 380 and 250; other sizes keep the same proportions.
        StampOutline(c, w / 2.0, h / 2.0, w * 19.0 / 50.0, h * 5.0 / 14.0, 20);
        const Timing ours = TimeCutout(c, repetitions);
        medians.push_back(ours.median);
        cpuMedians.push_back(ours.cpuMedian);
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", w, h);
        char wall[32];
        std::snprintf(wall, sizeof wall, "%.2f/%.2f", ours.min, ours.median);
        char cpu[32];
        std::snprintf(cpu, sizeof cpu, "%.2f/%.2f", ours.cpuMin, ours.cpuMedian);
        char theirs[32] = "-";
        char ratio[32] = "-";
        if (peer) {
            // The peer runs a third as often, but at least three times: 30 repetitions give 10. A
            // ratio above 1 means grabCut took longer.
            const Timing grabCut = TimeGrabCut(c, std::max(3, repetitions / 3));
            ratios.push_back(grabCut.median / ours.median);
            cpuRatios.push_back(grabCut.cpuMedian / ours.cpuMedian);
            std::snprintf(theirs, sizeof theirs, "%.1f/%.1f", grabCut.median, grabCut.cpuMedian);
            std::snprintf(ratio, sizeof ratio, "%.1fx/%.1fx", ratios.back(), cpuRatios.back());
        }
        std::printf("%-12s %9s %13s %13s %15s %13s %9s\n", s.name.c_str(), size, wall, cpu, theirs, ratio,
                    CheckAgainstReference(c));
    }
    // A filter can leave out every scene, and Median and the minimum below need at least one
    // value.
    if (medians.empty()) {
        return;
    }
    std::printf("median over images: %.2f ms (cpu %.2f ms)", Median(medians), Median(cpuMedians));
    if (!ratios.empty()) {
        std::printf(", ratio to grabCut %.1fx (lowest %.1fx), by cpu %.1fx (lowest %.1fx)", Median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), Median(cpuRatios),
                    *std::min_element(cpuRatios.begin(), cpuRatios.end()));
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "build/bench-data";
    // Text that is not a number reads as 0 and is raised to 1, so every Timer gets at least one
    // sample.
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    const std::string filter = argc > 3 ? argv[3] : "";
    // Builds the test for one stage. It holds the filter by reference, so it must not outlive
    // main's string. An empty filter is found in every name and selects everything; "brush/"
    // matches "brush/coffee" but not "lasso/coffee".
    auto selectedIn = [&](const char* stage) {
        return [&filter, stage](const std::string& image) {
            return (std::string(stage) + "/" + image).find(filter) != std::string::npos;
        };
    };
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) {
        std::printf(
            "load average %.2f %.2f %.2f on %ld processors; times are min/median (wall clock and processor time) of %d "
            "calls\n",
            load[0], load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN), repetitions);
    }
    std::vector<Scene> photos;
    for (const char* name : {"astronaut", "coffee", "chelsea", "rocket", "motorcycle"}) {
        Rgb image;
        // A missing or unreadable photograph is left out, and the stages run with those that
        // loaded.
        if (ReadPpm(dir + "/" + name + ".ppm", image)) {
            photos.push_back({name, image});
        }
    }
    if (photos.empty()) {
        std::printf("no photographs in %s (run scripts/setup-bench): screen-like images only\n", dir.c_str());
    }
#ifdef CUTOUT_BENCH_OPENCV
    const bool peer = filter.empty();
#else
    const bool peer = false;
    std::printf("OpenCV not found at configure time: no side-by-side figures\n");
#endif

    std::printf("\nsmall photographs: 0.15-0.3 megapixels, 20-pixel band around the object, mode 2, alpha border 3\n");
    // Native size where the photograph is in range, otherwise scaled with its aspect kept.
    std::vector<Scene> smallScenes;
    for (const Scene& p : photos) {
        const double megapixels = p.image.width * static_cast<double>(p.image.height) / 1e6;
        const double target = std::clamp(megapixels, 0.15, 0.3);
        // The square root spreads the change in area over both sides: 1200 x 800 is 0.96
        // megapixels, so the scale is sqrt(0.3 / 0.96) = 0.559 and the result 671 x 447. An image
        // already in range is divided by itself, which gives exactly 1.0 and makes the equality
        // test below reliable.
        const double scale = std::sqrt(target / megapixels);
        smallScenes.push_back({p.name, scale == 1.0 ? p.image
                                                    : Resize(p.image, static_cast<int>(p.image.width * scale + 0.5),
                                                             static_cast<int>(p.image.height * scale + 0.5))});
    }
    smallScenes.push_back({"screen-1", Screen(560, 400, 5)});
    RunOutlineStage(smallScenes, repetitions * 2, peer, selectedIn("small"));

    std::printf("\nlasso stage: 1000 x 700, 20-pixel band along a closed outline, mode 2, alpha border 3\n");
    std::vector<Scene> lassoScenes;
    for (const Scene& p : photos) {
        // Each photograph is stretched to the same size, whatever its shape, so the times of this
        // stage compare across images.
        lassoScenes.push_back({p.name, Resize(p.image, 1000, 700)});
    }
    lassoScenes.push_back({"screen-1", Screen(1000, 700, 1)});
    lassoScenes.push_back({"screen-2", Screen(1000, 700, 2)});
    RunOutlineStage(lassoScenes, repetitions, peer, selectedIn("lasso"));

    std::printf("\nbrush stage: 1920 x 1080, one 20-pixel segment, brush radius 1, update radius 30, alpha border 3\n");
    std::printf("%-12s %13s %13s %13s %13s %9s\n", "image", "mode 1 ms", "mode 1 cpu", "mode 2 ms", "mode 2 cpu",
                "output");
    std::vector<Scene> brushScenes;
    for (const Scene& p : photos) {
        brushScenes.push_back({p.name, Resize(p.image, 1920, 1080)});
    }
    brushScenes.push_back({"screen-1", Screen(1920, 1080, 3)});
    std::vector<double> brushTimes;
    const auto brushSelected = selectedIn("brush");
    for (const Scene& s : brushScenes) {
        if (!brushSelected(s.name)) {
            continue;
        }
        char t[2][32];
        char cpu[2][32];
        // Holds the worse outcome of the two modes: any answer other than "identical" replaces it,
        // and a later "identical" does not restore it.
        const char* check = "identical";
        // Mode 1 is timed with an adding stroke and mode 2 with a removing one. Labels are
        // prepared anew for each, so the first stroke does not reach the second.
        for (int mode = 1; mode <= 2; ++mode) {
            Call c = Prepare(s.image, mode);
            // One 20-pixel segment crossing the lasso's edge at the right of the ellipse.
            StampBrush(c, 1586, 530, 1598, 546, mode == 1);
            const Timing timing = TimeCutout(c, repetitions * 2);
            std::snprintf(t[mode - 1], sizeof t[mode - 1], "%.2f/%.2f", timing.min, timing.median);
            std::snprintf(cpu[mode - 1], sizeof cpu[mode - 1], "%.2f/%.2f", timing.cpuMin, timing.cpuMedian);
            brushTimes.push_back(timing.median);
            const char* r = CheckAgainstReference(c);
            if (std::strcmp(r, "identical") != 0) {
                check = r;
            }
        }
        std::printf("%-12s %13s %13s %13s %13s %9s\n", s.name.c_str(), t[0], cpu[0], t[1], cpu[1], check);
    }
    std::printf("median over images and modes: %.2f ms\n", brushTimes.empty() ? 0.0 : Median(brushTimes));

    std::printf("\nlarge crop: 3840 x 2160, long 20-pixel band, mode 2, alpha border 3\n");
    // One image is enough here: the first photograph that loaded, or a drawn screen. The filter is
    // matched against that image's name, so it has to be chosen before the test.
    if (selectedIn("large")(photos.empty() ? "screen" : photos[0].name)) {
        const Rgb image = photos.empty() ? Screen(3840, 2160, 4) : Resize(photos[0].image, 3840, 2160);
        Call c = Prepare(image, 2);
        StampOutline(c, 1920, 1080, 1700, 950, 20);
        const Timing ours = TimeCutout(c, std::max(3, repetitions / 3));
        const long peak = PeakKilobytesOfChild(c);
        // Labels and result are the same size, hence the doubling: 3840 * 2160 * 4 * 2 bytes
        // shifted by 20 gives 63 MiB of inputs, which the growth figure leaves out.
        std::printf("%s: %.2f/%.2f ms (cpu %.2f/%.2f), peak memory growth %ld MiB (inputs %zu MiB), output %s\n",
                    photos.empty() ? "screen" : photos[0].name.c_str(), ours.min, ours.median, ours.cpuMin,
                    ours.cpuMedian, peak, (c.labels.size() * 2) >> 20, CheckAgainstReference(c));
    }
    return 0;
}
