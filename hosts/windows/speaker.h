// The PC's speaker on Windows: each bell is the PC's beep, 800 Hz for a quarter of a second,
// sounded one after the other on a thread of the speaker's own, so that the prompt goes on while
// they sound. (A bell character written to a console would be the console's own default sound
// instead, which Wine's console does not pass on to its terminal.)
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace hosts::windows {

// One beep of the PC's, which holds its caller while it sounds.
void PcBeep();

class Speaker {
  public:
    // `beep` sounds one beep and returns once it has sounded.
    explicit Speaker(std::function<void()> beep = PcBeep);
    // Lets the beep that sounds end, and drops those still waiting.
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Queues `bells` beeps behind those still sounding or waiting and returns at once. At most
    // pc::kMaxBells sound or wait at once; bells beyond that are not heard.
    void ring(int bells);

  private:
    void run();

    std::function<void()> beep_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int owed_ = 0;  // the beep sounding, if any, and those waiting
    bool stopping_ = false;
    std::thread thread_;  // started at the first bell
};

}  // namespace hosts::windows
