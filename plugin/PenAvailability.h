#pragma once
#include <vector>

// Whether the pen function is offered: the maker's pen digitizer is present and both of the
// maker's store apps are installed for the current user, tested in that order and stopping at
// the first failure.
namespace penavailability {

inline constexpr unsigned long kDigitizerVendorId = 0x1B96;
inline constexpr unsigned short kDigitizerTopLevelUsage = 0x02;

// One raw-input device as the system lists it.
struct RawDevice {
    unsigned long type;  // RIM_TYPEMOUSE, RIM_TYPEKEYBOARD, RIM_TYPEHID
    unsigned long vendorId;
    unsigned short usage;  // top-level collection usage (HID devices only)
};

// A HID device of the maker's vendor id whose top-level usage is the pen (the launcher's test).
bool HasPenDigitizer(const std::vector<RawDevice>& devices);
// The system's raw-input device list, without registering for input; empty on failure.
std::vector<RawDevice> ListRawDevices();

// The whole decision; `hasDigitizer` is the first test's answer. The package queries run in the
// caller's COM apartment and ignore letter case.
bool IsPenFunctionOffered(bool hasDigitizer);

}  // namespace penavailability
