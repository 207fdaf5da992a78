#pragma once
// What the Windows benchmarks share: milliseconds between two moments, the median and the
// largest of a series, the median time of a step run several times, and a wait that handles this
// thread's messages. Header only: the benchmarks link no test support.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The median of `v` (the upper one of an even count); 0 for none.
inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double Max(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Runs `setup` (not timed) and then `step` (timed) `runs` times; the median time of `step`.
inline double MedianMs(int runs, const std::function<void()>& setup, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        setup();
        const auto start = Clock::now();
        step();
        times.push_back(Ms(start, Clock::now()));
    }
    return Median(times);
}

inline double MedianMs(int runs, const std::function<void()>& step) {
    return MedianMs(
        runs, [] {}, step);
}

// Waits `ms` while handling this thread's messages.
inline void Pump(DWORD ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    while (Clock::now() < end) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(5);
    }
}

}  // namespace bench
