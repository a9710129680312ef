#include "hosts/windows/speaker.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "pc/frame.h"

namespace hosts::windows {

void PcBeep() {
    constexpr DWORD kBeepHertz = 800;
    constexpr DWORD kBeepMs = 250;
    Beep(kBeepHertz, kBeepMs);
}

Speaker::Speaker(std::function<void()> beep) : beep_(std::move(beep)) {}

Speaker::~Speaker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void Speaker::ring(int bells) {
    if (bells <= 0) return;
    {
        std::lock_guard lock(mutex_);
        owed_ = std::min(owed_ + bells, pc::kMaxBells);
        // No thread waits for bells in a run that never rings one.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

// The beep sounds with the lock released, so that bells rung meanwhile queue at once; it counts
// as owed until it has sounded.
void Speaker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return owed_ > 0 || stopping_; });
        if (stopping_) return;
        lock.unlock();
        beep_();
        lock.lock();
        --owed_;
    }
}

}  // namespace hosts::windows
