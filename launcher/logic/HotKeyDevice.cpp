/*
 * Stateless tests on plain numbers: one matches a device's ids, the other a report's two leading
 * bytes, read only after null and short input are ruled out.
 */
#include "launcher/logic/HotKeyDevice.h"

namespace hotkey {

bool IsHotKeyDevice(uint16_t vendorId, uint16_t productId, uint16_t usagePage) {
    if (vendorId != kVendorId || usagePage != kUsagePage)
        return false;
    for (uint16_t product : kProductIds) {
        if (product == productId)
            return true;
    }
    return false;
}

bool IsTriggerReport(const uint8_t* report, size_t length) {
    return report && length >= 2 && report[0] == 4 && report[1] == 0x19;
}

}  // namespace hotkey
