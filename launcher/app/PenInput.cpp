/*
 * Finds a pen among the raw input devices and translates its HID reports into flags. Discover
 * stores the device's preparsed data, which Register takes as proof that a pen exists and
 * DecodeReports needs to interpret the report bytes. Discover therefore has to succeed before the
 * other two are useful.
 */
#include "launcher/app/PenInput.h"

#include "launcher/app/HidHeaders.h"
#include "launcher/logic/PenGesture.h"

bool CPenInput::Discover() {
    UINT count = 0;
    // With a null list the call returns 0 and only fills in the count.
    if (GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) != 0 || count == 0)
        return false;
    std::vector<RAWINPUTDEVICELIST> devices(count);
    const UINT listed = GetRawInputDeviceList(devices.data(), &count, sizeof(RAWINPUTDEVICELIST));
    if (listed == static_cast<UINT>(-1))
        return false;
    // Fewer devices may be returned than were counted, so the unused entries are cut off. If the
    // list has grown instead, the call fails and Discover returns false.
    devices.resize(listed);
    for (const RAWINPUTDEVICELIST& device : devices) {
        if (device.dwType != RIM_TYPEHID)
            continue;
        RID_DEVICE_INFO info{};
        info.cbSize = sizeof(info);
        UINT size = sizeof(info);
        if (GetRawInputDeviceInfoW(device.hDevice, RIDI_DEVICEINFO, &info, &size) == static_cast<UINT>(-1))
            continue;
        if (info.dwType != RIM_TYPEHID || !pen::IsPenDigitizer(info.hid.dwVendorId, info.hid.usUsage))
            continue;
        UINT dataSize = 0;
        // Once a pen has matched, failing to get its preparsed data ends the search; later devices
        // are not tried.
        if (GetRawInputDeviceInfoW(device.hDevice, RIDI_PREPARSEDDATA, nullptr, &dataSize) != 0 || dataSize == 0)
            return false;
        std::vector<BYTE> data(dataSize);
        if (GetRawInputDeviceInfoW(device.hDevice, RIDI_PREPARSEDDATA, data.data(), &dataSize) == static_cast<UINT>(-1))
            return false;
        // Replaced only after every call has succeeded, so a failed Discover leaves earlier data
        // usable.
        preparsed_ = std::move(data);
        return true;
    }
    return false;
}

bool CPenInput::Register(HWND hwnd) {
    if (!HasDevice())
        return false;
    RAWINPUTDEVICE device{};
    device.usUsagePage = pen::kDigitizerUsagePage;
    device.usUsage = pen::kPenUsage;
    // RIDEV_INPUTSINK delivers input without the focus and requires a target window.
    device.dwFlags = RIDEV_INPUTSINK;
    device.hwndTarget = hwnd;
    return RegisterRawInputDevices(&device, 1, sizeof(device)) != FALSE;
}

std::vector<uint32_t> CPenInput::DecodeReports(HRAWINPUT input) const {
    std::vector<uint32_t> flags;
    UINT size = 0;
    if (GetRawInputData(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0 || size < sizeof(RAWINPUTHEADER))
        return flags;
    std::vector<BYTE> buffer(size);
    // The comparison also catches the error value, which is (UINT)-1.
    if (GetRawInputData(input, RID_INPUT, buffer.data(), &size, sizeof(RAWINPUTHEADER)) != buffer.size())
        return flags;
    const auto* raw = reinterpret_cast<const RAWINPUT*>(buffer.data());
    if (raw->header.dwType != RIM_TYPEHID)
        return flags;
    const RAWHID& hid = raw->data.hid;
    // ReportOffsets works with positions in the whole buffer, so the start of the report data is
    // turned into an offset from its beginning.
    const size_t offset = static_cast<size_t>(hid.bRawData - buffer.data());
    for (const size_t at : pen::ReportOffsets(buffer.data(), buffer.size(), offset, hid.dwSizeHid, hid.dwCount)) {
        USAGE usages[16] = {};
        // Capacity going in, number of usages found coming out. It is set anew for each report
        // because the call overwrites it.
        ULONG count = 16;
        uint32_t reportFlags = 0;
        if (!preparsed_.empty() &&
            HidP_GetUsages(HidP_Input, pen::kDigitizerUsagePage, 0, usages, &count,
                           reinterpret_cast<PHIDP_PREPARSED_DATA>(const_cast<BYTE*>(preparsed_.data())),
                           reinterpret_cast<CHAR*>(buffer.data() + at), hid.dwSizeHid) == HIDP_STATUS_SUCCESS) {
            reportFlags = pen::UsageFlags(usages, count);
        }
        // An undecodable report still adds a 0, so entries stay in step with the offsets: if the
        // second of three fails, the result is first, 0, third.
        flags.push_back(reportFlags);
    }
    return flags;
}
