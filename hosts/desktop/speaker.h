// The PC speaker: each bell is a short square-wave beep through SDL's audio, the beeps of several
// bells one after the other. Where there is no audio device the beep is silent and nothing fails.
// The device is open only while beeps sound and a little after, so that no audio thread runs
// while the program waits.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace hosts::desktop {

class Speaker {
  public:
    Speaker() = default;
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Sounds `bells` beeps, one after the other and after those still to sound, at SDL tick
    // `now` (milliseconds). At most pc::kMaxBells are sounding or waiting at once; bells beyond
    // that are not heard.
    void beep(std::uint64_t now, int bells);
    // When the device may be closed, if it is open: the tick to wake up at for closeIfDone.
    std::optional<std::uint64_t> closeAt() const;
    // Closes the device once the beeps have sounded.
    void closeIfDone(std::uint64_t now);

  private:
    bool open();
    void close();
    // How long the device takes to play `bytes` of samples, in milliseconds.
    std::uint64_t playTime(Uint32 bytes) const;

    SDL_AudioDeviceID device_ = 0;
    std::vector<std::int16_t> beep_;  // one beep and the pause behind it, at the device's rate
    int bytesPerSecond_ = 0;
    std::uint64_t until_ = 0;  // the tick after which the beeps are over
};

// One beep's samples at `rate` per second, signed 16-bit: the square wave of the PC's tone, then
// the short pause that keeps it apart from a beep right behind it.
std::vector<std::int16_t> BeepSamples(int rate);

// Whether SDL's audio driver, once started, would write a file into the current directory: its
// disk driver writes what it plays into the file named by SDL_DISKAUDIOFILE, or sdlaudio.raw in
// the current directory where none is named. Nothing but the scratch file is ever written there.
bool AudioWritesIntoTheCurrentDirectory();

}  // namespace hosts::desktop
