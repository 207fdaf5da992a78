/*
 * Writers are counted and the gate is closed under one mutex, so a writer is either refused or
 * included in the count CloseAndWait waits on.
 */
#include "snipora/logic/WriteGate.h"

bool WriteGate::Enter() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_)
        return false;
    ++inside_;
    return true;
}

void WriteGate::Leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--inside_ == 0)
        idle_.notify_all();
}

bool WriteGate::CloseAndWait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    return idle_.wait_for(lock, timeout, [this] { return inside_ == 0; });
}
