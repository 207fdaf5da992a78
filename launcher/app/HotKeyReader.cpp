/*
 * Runs a worker thread that blocks on overlapped reads of one HID device and turns matching
 * reports into posted window messages. Start creates a stop event and hands the thread a
 * heap-allocated argument block, which ThreadMain frees once Run returns. Run looks for the device
 * once and ends when none is present, so a device plugged in later needs a new Stop and Start. The
 * two sides share only the Shared block and the stop event.
 */
#include "launcher/app/HotKeyReader.h"

#include <setupapi.h>

#include <vector>

#include "common/SessionHelpers.h"
#include "launcher/app/HidHeaders.h"
#include "launcher/logic/HotKeyDevice.h"

namespace {

// How long the window thread waits for the reader after cancelling its read.
constexpr DWORD kStopWaitMs = 5000;

struct OpenDevice {
    HANDLE handle = INVALID_HANDLE_VALUE;
    USHORT inputReportLength = 0;
};

// The first present HID interface that is the hot-key device, opened for overlapped reads.
OpenDevice FindHotKeyDevice() {
    GUID hidClass;
    HidD_GetHidGuid(&hidClass);
    HDEVINFO set = SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    OpenDevice found;
    if (set == INVALID_HANDLE_VALUE)
        return found;
    SP_DEVICE_INTERFACE_DATA item{};
    // SetupDi rejects the structure unless cbSize is set before the first enumeration call.
    item.cbSize = sizeof(item);
    for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &hidClass, index, &item); ++index) {
        DWORD size = 0;
        // This first call is expected to fail; it is made only to learn the size of the
        // variable-length detail block.
        SetupDiGetDeviceInterfaceDetailW(set, &item, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            continue;
        std::vector<BYTE> buffer(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        // cbSize is the size of the fixed structure, not of the buffer; the buffer's size goes in
        // as a separate argument.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(set, &item, detail, size, nullptr, nullptr))
            continue;
        // Both sharing flags let the open succeed while other programs hold the device;
        // FILE_FLAG_OVERLAPPED is what lets Run wait for a report and the stop event together.
        HANDLE device = CreateFileW(detail->DevicePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (device == INVALID_HANDLE_VALUE)
            continue;
        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof(attributes);
        PHIDP_PREPARSED_DATA preparsed = nullptr;
        HIDP_CAPS caps{};
        bool match = false;
        if (HidD_GetAttributes(device, &attributes) && HidD_GetPreparsedData(device, &preparsed)) {
            if (HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS)
                match = hotkey::IsHotKeyDevice(attributes.VendorID, attributes.ProductID, caps.UsagePage);
            // The capabilities were copied into caps, so the preparsed data can go whether or not
            // the device matched.
            HidD_FreePreparsedData(preparsed);
        }
        if (match) {
            // Ownership of the handle passes to the caller; leaving the loop here skips the
            // CloseHandle that rejected devices get.
            found.handle = device;
            found.inputReportLength = caps.InputReportByteLength;
            break;
        }
        CloseHandle(device);
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

}  // namespace

CHotKeyReader::CHotKeyReader() : shared_(std::make_shared<Shared>()) {}

CHotKeyReader::~CHotKeyReader() {
    Stop();
}

bool CHotKeyReader::Start(HWND target) {
    // A thread handle that is still held counts as started, even if the thread has ended by
    // itself; Running tells the two apart.
    if (thread_)
        return true;
    shared_->target = target;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &shared_->sessionId))
        shared_->sessionId = 0;
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop_)
        return false;
    // The thread gets its own reference to the shared state and its own handle of the stop
    // event, so nothing it uses goes away under it, even when the window side stops waiting.
    auto* args = new ThreadArgs{shared_, nullptr};
    if (!DuplicateHandle(GetCurrentProcess(), stop_, GetCurrentProcess(), &args->stop, SYNCHRONIZE, FALSE, 0)) {
        delete args;
        return false;
    }
    thread_ = CreateThread(nullptr, 0, ThreadMain, args, 0, nullptr);
    if (!thread_) {
        // No thread exists to free the block, so the duplicate handle and the arguments are
        // released here.
        CloseHandle(args->stop);
        delete args;
    }
    return thread_ != nullptr;
}

bool CHotKeyReader::Running() const {
    return thread_ && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT;
}

void CHotKeyReader::Stop() {
    if (thread_) {
        SetEvent(stop_);
        // The reader cancels its own pending read when it sees the stop event.
        WaitForSingleObject(thread_, kStopWaitMs);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    if (stop_) {
        CloseHandle(stop_);
        stop_ = nullptr;
    }
}

DWORD WINAPI CHotKeyReader::ThreadMain(void* param) {
    auto* args = static_cast<ThreadArgs*>(param);
    DWORD result = 1;
    // An exception must not leave a thread procedure; if one is caught, the exit code stays 1.
    try {
        result = Run(*args->shared, args->stop);
    } catch (...) {
    }
    CloseHandle(args->stop);
    delete args;
    return result;
}

DWORD CHotKeyReader::Run(Shared& shared, HANDLE stop) {
    OpenDevice device = FindHotKeyDevice();
    if (device.handle == INVALID_HANDLE_VALUE)
        return 0;
    if (!hotkey::UsableReportLength(device.inputReportLength)) {
        CloseHandle(device.handle);
        return 0;
    }
    std::vector<uint8_t> report(device.inputReportLength);
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    while (overlapped.hEvent) {
        ResetEvent(overlapped.hEvent);
        DWORD read = 0;
        if (!ReadFile(device.handle, report.data(), static_cast<DWORD>(report.size()), &read, &overlapped)) {
            if (GetLastError() != ERROR_IO_PENDING)
                break;
            HANDLE waits[2] = {stop, overlapped.hEvent};
            // The stop event comes first in the array, so it wins when both are signalled. A
            // failed wait also takes this exit.
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
                CancelIoEx(device.handle, &overlapped);
                // Waits until the cancelled read has really ended, because the driver may write to
                // report and overlapped until then and both are locals of this function.
                GetOverlappedResult(device.handle, &overlapped, &read, TRUE);
                break;
            }
            if (!GetOverlappedResult(device.handle, &overlapped, &read, FALSE))
                break;
        }
        // The session and notice checks come after the read, so reports arriving in the meantime
        // are consumed and dropped instead of firing later.
        DWORD active = WTSGetActiveConsoleSessionId();
        if (active != shared.sessionId)
            continue;
        if (shared.blockingNoticeOpen.load())
            continue;
        if (read == 0)
            break;
        if (hotkey::IsTriggerReport(report.data(), read))
            PostMessageW(shared.target, hotkey::kReportMessage, 0, 0);
    }
    if (overlapped.hEvent)
        CloseHandle(overlapped.hEvent);
    CloseHandle(device.handle);
    return 0;
}
