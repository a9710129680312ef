// The PC speaker: a bell is a short square-wave beep through SDL's audio. Where there is no audio
// device the beep is silent and nothing fails. The device is open only while a beep sounds and a
// little after, so that no audio thread runs while the program waits.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <optional>

namespace hosts::desktop {

class Speaker {
  public:
    Speaker() = default;
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Sounds one beep, from the start, at SDL tick `now` (milliseconds).
    void beep(std::uint64_t now);
    // When the device may be closed, if it is open: the tick to wake up at for closeIfDone.
    std::optional<std::uint64_t> closeAt() const;
    // Closes the device once the beep has sounded.
    void closeIfDone(std::uint64_t now);

  private:
    bool open();
    void close();

    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    std::uint64_t until_ = 0;  // the tick after which the beep is over
};

// One beep's samples: a square wave of the PC's tone, signed 16-bit, at `rate` per second.
// For the tests too.
std::size_t BeepSamples(int rate, std::int16_t* out, std::size_t capacity);

}  // namespace hosts::desktop
