#pragma once
// Lets a process end without cutting a file write short. Writers pass the gate for the length
// of a write; the shutdown path closes it, so no new write starts, and waits a bounded time for
// the writes under way to finish.
#include <chrono>
#include <condition_variable>
#include <mutex>

class WriteGate {
public:
    // Held for the length of one write; false (and nothing held) once the gate is closed.
    class Pass {
    public:
        explicit Pass(WriteGate& gate) : gate_(gate.Enter() ? &gate : nullptr) {}
        ~Pass() {
            if (gate_)
                gate_->Leave();
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        explicit operator bool() const { return gate_ != nullptr; }

    private:
        WriteGate* gate_;
    };

    // Closes the gate and waits up to `timeout` for the writes inside to finish; true when
    // none is left. The gate stays closed.
    bool CloseAndWait(std::chrono::milliseconds timeout);

private:
    bool Enter();
    void Leave();

    std::mutex mutex_;
    std::condition_variable idle_;
    int inside_ = 0;
    bool closed_ = false;
};
