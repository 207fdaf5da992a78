/*
 * Finds out whether the pen function can be offered, in steps the caller joins. ListRawDevices
 * takes a snapshot of the raw-input devices, HasPenDigitizer searches it, and IsPenFunctionOffered
 * combines that answer with the package queries. The search sees only the vector it is given, so
 * it works on a made-up list as well.
 */
#include "plugin/PenAvailability.h"

#include <windows.h>

#include "common/StoreApps.h"

namespace penavailability {

bool HasPenDigitizer(const std::vector<RawDevice>& devices) {
    for (const RawDevice& device : devices)
        if (device.type == RIM_TYPEHID && device.vendorId == kDigitizerVendorId &&
            device.usage == kDigitizerTopLevelUsage)
            return true;
    return false;
}

std::vector<RawDevice> ListRawDevices() {
    std::vector<RawDevice> result;
    try {
        UINT count = 0;
        if (GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) == static_cast<UINT>(-1) || !count)
            return result;
        std::vector<RAWINPUTDEVICELIST> list(count);
        const UINT got = GetRawInputDeviceList(list.data(), &count, sizeof(RAWINPUTDEVICELIST));
        if (got == static_cast<UINT>(-1))
            return result;
        // The second call can return fewer devices than were counted; cutting the list keeps
        // zeroed entries out of the loop.
        list.resize(got);
        for (const RAWINPUTDEVICELIST& entry : list) {
            RID_DEVICE_INFO info{};
            info.cbSize = sizeof(info);
            UINT size = sizeof(info);
            if (GetRawInputDeviceInfoW(entry.hDevice, RIDI_DEVICEINFO, &info, &size) == static_cast<UINT>(-1))
                continue;
            RawDevice device{info.dwType, 0, 0};
            if (info.dwType == RIM_TYPEHID) {
                device.vendorId = info.hid.dwVendorId;
                device.usage = info.hid.usUsage;
            }
            result.push_back(device);
        }
    } catch (...) {
        // An exception halfway leaves no partial list: the caller gets the same empty result as
        // after a failed query.
        result.clear();
    }
    return result;
}

bool IsPenFunctionOffered(bool hasDigitizer) {
    return hasDigitizer && IsPackageFamilyInstalledAnyCase(storeapps::kOrvoClipFamily) &&
           IsPackageFamilyInstalledAnyCase(storeapps::kOrvoPaperFamily);
}

}  // namespace penavailability
