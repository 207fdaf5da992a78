/*
 * Reduces raw pen reports to flag words and recognises clicks in their sequence. ReportOffsets
 * locates the reports, UsageFlags condenses the usages of one, and Feed compares the result with
 * the last two distinct flag words. A click is a press and release that starts and ends in the
 * same state: plain hover for the barrel button, no flags at all for the top button.
 */
#include "launcher/logic/PenGesture.h"

namespace pen {

uint32_t UsageFlags(const uint16_t* usages, size_t count) {
    uint32_t flags = 0;
    for (size_t i = 0; i < count; ++i) {
        switch (usages[i]) {
        case 0x32:
            flags |= kInRange;
            break;
        case 0x42:
            flags |= kTipSwitch;
            break;
        case 0x44:
            flags |= kBarrelSwitch;
            break;
        case 0x3C:
            flags |= kInvert;
            break;
        case 0x45:
            flags |= kEraser;
            break;
        default:
            break;
        }
    }
    return flags;
}

// With 40 bytes, offset 24 and reports of 8 bytes, 16 / 8 allows a count of 2; a count of 3 gives
// an empty result.
std::vector<size_t> ReportOffsets(const uint8_t* buffer, size_t bufferSize, size_t offset, size_t reportSize,
                                  size_t count) {
    std::vector<size_t> offsets;
    if (!buffer || reportSize == 0 || count == 0 || offset > bufferSize)
        return offsets;
    // count * reportSize must not overflow and must fit after the offset.
    if (count > (bufferSize - offset) / reportSize)
        return offsets;
    // At least one non-empty report fits by now, so this byte lies inside the buffer.
    if (buffer[offset] == kIgnoredReportId)
        return offsets;
    offsets.reserve(count);
    for (size_t i = 0; i < count; ++i)
        offsets.push_back(offset + i * reportSize);
    return offsets;
}

bool CPenGesture::WithinBounds(uint32_t pressTick, uint32_t releaseTick) const {
    // Pressed at 0xFFFFFFF0 and released at 0x64, the subtraction wraps to 0x74, 116 ms. Both
    // bounds are inclusive.
    const uint32_t held = releaseTick - pressTick;
    return shortest_ <= held && held <= longest_;
}

GestureResult CPenGesture::Feed(uint32_t flags, uint32_t tick) {
    constexpr uint32_t kHover = kInRange;
    constexpr uint32_t kHoverBarrel = kInRange | kBarrelSwitch;
    constexpr uint32_t kHoverInverted = kInRange | kInvert;
    GestureResult result;

    if (!barrelPending_) {
        // The match is exact: a tip or eraser bit alongside the barrel bit starts no click. Flags
        // 0x01, 0x05, 0x01 with the changes at ticks 1000 and 1150 give a click held for 150 ms.
        if (previous_ == kHover && flags == kHoverBarrel) {
            barrelPending_ = true;
            barrelPress_ = tick;
        }
    } else if (previousButOne_ == kHover && previous_ == kHoverBarrel && flags == kHover) {
        barrelPending_ = false;
        barrelRelease_ = tick;
        result.barrelClick = WithinBounds(barrelPress_, barrelRelease_);
    }

    if (!invertPending_) {
        if (previous_ == 0 && flags == kHoverInverted) {
            invertPending_ = true;
            invertPress_ = tick;
        }
    } else if (previousButOne_ == 0 && previous_ == kHoverInverted && flags == 0) {
        invertPending_ = false;
        invertRelease_ = tick;
        result.invertClick = WithinBounds(invertPress_, invertRelease_);
    }

    // Repeated reports of a held button must not shift the history, or previousButOne_ would lose
    // the state before the press and the release would never match.
    if (flags != previous_) {
        previousButOne_ = previous_;
        previous_ = flags;
    }
    return result;
}

}  // namespace pen
