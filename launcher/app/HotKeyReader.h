#pragma once
#include <windows.h>

#include <atomic>
#include <memory>

// The hot-key device reader: a worker thread that finds the maker's hot-key device among the
// HID device interfaces, reads its input reports one at a time and posts 0x9F40 to the hook
// window for each trigger report. It touches no window state: whether a notice that blocks the
// device is open comes from a flag the window thread publishes.
class CHotKeyReader {
public:
    // What the window thread and the reader share; it outlives whichever of them ends last.
    struct Shared {
        HWND target = nullptr;
        // A kind 2 or kind 3 notice is open: reports are ignored.
        std::atomic<bool> blockingNoticeOpen{false};
        DWORD sessionId = 0;
    };

    CHotKeyReader();
    ~CHotKeyReader();
    CHotKeyReader(const CHotKeyReader&) = delete;
    CHotKeyReader& operator=(const CHotKeyReader&) = delete;

    bool Start(HWND target);
    // Cancels a pending read and waits for the thread to end; never terminates it.
    void Stop();
    bool Running() const;
    void SetBlockingNoticeOpen(bool open) { shared_->blockingNoticeOpen.store(open); }

private:
    struct ThreadArgs {
        std::shared_ptr<Shared> shared;
        HANDLE stop;
    };
    static DWORD WINAPI ThreadMain(void* param);
    static DWORD Run(Shared& shared, HANDLE stop);

    std::shared_ptr<Shared> shared_;
    HANDLE thread_ = nullptr;
    HANDLE stop_ = nullptr;
};
