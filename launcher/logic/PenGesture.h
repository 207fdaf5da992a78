#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The stylus gestures read from the digitizer's HID input reports: a short click of the barrel
// (side) button and of the top button, which the digitizer reports as Invert. Each report is
// reduced to usage flags; the gestures look at the last two flag changes and at tick counts.
namespace pen {

// Bits of the usage flags, one per Digitizer usage (usage page 0x0D) the gestures look at.
inline constexpr uint32_t kInRange = 0x01;
inline constexpr uint32_t kTipSwitch = 0x02;
inline constexpr uint32_t kBarrelSwitch = 0x04;
inline constexpr uint32_t kInvert = 0x10;
inline constexpr uint32_t kEraser = 0x20;

inline constexpr uint16_t kDigitizerUsagePage = 0x0D;
inline constexpr uint16_t kPenUsage = 0x02;
inline constexpr uint16_t kPenVendorId = 0x1B96;
// A raw-input message whose first report carries this id is not looked at.
inline constexpr uint8_t kIgnoredReportId = 3;

// The OR of the bits of `usages` (Digitizer usage ids that are on); other usages add nothing.
uint32_t UsageFlags(const uint16_t* usages, size_t count);

// Whether a device is the pen digitizer the launcher listens to (the usage page is not compared).
inline bool IsPenDigitizer(uint32_t vendorId, uint16_t usage) {
    return vendorId == kPenVendorId && usage == kPenUsage;
}

// Where the reports of one raw-input HID message lie: `count` reports of `reportSize` bytes each
// from `offset` in a buffer of `bufferSize` bytes. Empty when they do not fit the buffer, when
// a report would be empty, or when the first report carries the ignored report id (the whole
// message is passed over then); otherwise the offset of each report in order.
std::vector<size_t> ReportOffsets(const uint8_t* buffer, size_t bufferSize, size_t offset, size_t reportSize,
                                  size_t count);

struct GestureResult {
    bool barrelClick = false;  // a barrel click held within the bounds ended with this report
    bool invertClick = false;  // likewise for the top button
};

// Both gestures of one pen. Feed every report's flags in order, with the tick count at which
// the report was handled. The history of flag changes is brought up to date before Feed
// returns, so that the caller runs the clicks' actions afterwards: an action that opens a
// modal notice may handle further reports inside its loop, and those must see this report in
// the history, not the one before.
class CPenGesture {
public:
    CPenGesture(uint32_t shortestMs = 100, uint32_t longestMs = 300) : shortest_(shortestMs), longest_(longestMs) {}

    void SetBounds(uint32_t shortestMs, uint32_t longestMs) {
        shortest_ = shortestMs;
        longest_ = longestMs;
    }
    GestureResult Feed(uint32_t flags, uint32_t tick);

    bool BarrelPending() const { return barrelPending_; }
    bool InvertPending() const { return invertPending_; }
    uint32_t Previous() const { return previous_; }
    uint32_t PreviousButOne() const { return previousButOne_; }

private:
    // Held time in unsigned 32-bit arithmetic: a tick count that wrapped between press and
    // release still gives the right difference.
    bool WithinBounds(uint32_t pressTick, uint32_t releaseTick) const;

    uint32_t shortest_;
    uint32_t longest_;
    uint32_t previousButOne_ = 0;
    uint32_t previous_ = 0;
    bool barrelPending_ = false;
    bool invertPending_ = false;
    uint32_t barrelPress_ = 0;
    uint32_t barrelRelease_ = 0;
    uint32_t invertPress_ = 0;
    uint32_t invertRelease_ = 0;
};

}  // namespace pen
