#pragma once

// The launcher's gate for Clip triggers: an accepted trigger closes it for one second (timer 1),
// so a key held down or a button bouncing starts one launch, not several.
class CTriggerGate {
public:
    static constexpr unsigned kTimerId = 1;
    static constexpr unsigned kReopenMs = 1000;

    bool IsReady() const { return ready_; }
    // True when the trigger is accepted: the gate closes and the caller starts the timer.
    bool TryAccept() {
        if (!ready_)
            return false;
        ready_ = false;
        return true;
    }
    void Reopen() { ready_ = true; }

private:
    bool ready_ = true;
};
