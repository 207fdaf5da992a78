#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

// The pen digitizer as raw HID input: discovery among the raw-input devices, registration for
// its reports, and decoding each report of a WM_INPUT message into usage flags with the
// digitizer's stored preparsed data.
class CPenInput {
public:
    // The first HID raw-input device of the pen's vendor whose top-level usage is the pen; its
    // preparsed data replaces any stored before. False when there is none.
    bool Discover();
    // Raw input of every pen (Digitizer page, Pen usage) to `hwnd`, also in the background.
    // Only after a successful Discover.
    bool Register(HWND hwnd);
    bool HasDevice() const { return !preparsed_.empty(); }

    // The usage flags of every report in the message, in order. Empty when the data cannot be
    // read, is not HID input, or its first report has the ignored report id.
    std::vector<uint32_t> DecodeReports(HRAWINPUT input) const;

private:
    std::vector<BYTE> preparsed_;
};
