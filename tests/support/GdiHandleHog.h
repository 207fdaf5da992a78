#pragma once
#include <windows.h>

#include <vector>

// Takes every GDI handle this process can still get, as a process does that has reached its
// handle quota: from then on the system refuses new bitmaps and DCs. Give them back one at a
// time to find how many an operation needs; the destructor gives back the rest.
class GdiHandleHog {
public:
    GdiHandleHog() {
        while (held_.size() < kLimit) {
            HBITMAP bitmap = CreateBitmap(1, 1, 1, 32, nullptr);
            if (!bitmap)
                break;
            held_.push_back(bitmap);
        }
    }
    ~GdiHandleHog() {
        while (GiveBack()) {
        }
    }
    GdiHandleHog(const GdiHandleHog&) = delete;
    GdiHandleHog& operator=(const GdiHandleHog&) = delete;

    size_t Held() const { return held_.size(); }
    // False when nothing is left to give back.
    bool GiveBack() {
        if (held_.empty())
            return false;
        DeleteObject(held_.back());
        held_.pop_back();
        return true;
    }
    // How many GDI objects can be made right now (each made and deleted again).
    static int FreeHandles() {
        std::vector<HBITMAP> probe;
        while (probe.size() < kLimit) {
            HBITMAP bitmap = CreateBitmap(1, 1, 1, 32, nullptr);
            if (!bitmap)
                break;
            probe.push_back(bitmap);
        }
        for (HBITMAP bitmap : probe)
            DeleteObject(bitmap);
        return static_cast<int>(probe.size());
    }

private:
    static constexpr size_t kLimit = 1 << 20;  // far above any system's quota
    std::vector<HBITMAP> held_;
};
