#pragma once
#include <cstddef>
#include <cstdint>

// The maker's hot-key device: a vendor-defined HID collection of its keyboard controller. One
// input report of it is a Clip trigger.
namespace hotkey {

inline constexpr uint16_t kVendorId = 0x2B14;
inline constexpr uint16_t kProductIds[] = {0x0A31, 0x0A4C, 0x0A5F};
inline constexpr uint16_t kUsagePage = 0xFF00;
// Posted by the reader thread to the hook window for each trigger report.
inline constexpr unsigned kReportMessage = 0x9F40;

// Attributes and top-level collection of one HID device interface.
bool IsHotKeyDevice(uint16_t vendorId, uint16_t productId, uint16_t usagePage);

// The reader thread can read reports of this length at all (a report id and one byte).
inline bool UsableReportLength(size_t inputReportLength) {
    return inputReportLength >= 2;
}

// Report id 4 with 0x19 as its first data byte. Shorter reads never match.
bool IsTriggerReport(const uint8_t* report, size_t length);

}  // namespace hotkey
