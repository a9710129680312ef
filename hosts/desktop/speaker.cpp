#include "hosts/desktop/speaker.h"

#include <SDL.h>

#include <vector>

namespace hosts::desktop {
namespace {

// The PC's beep: the timer's 1.19318 MHz divided by 1331, for a fifth of a second.
constexpr double kTimerHertz = 1193182.0;
constexpr int kDivisor = 1331;
constexpr int kMilliseconds = 200;
constexpr std::int16_t kAmplitude = 1600;  // a twentieth of full scale, as the page's
constexpr int kRate = 48000;
// The device stays open this long after a beep: keys that beep in a row reuse it.
constexpr std::uint64_t kLingerMs = 2000;

}  // namespace

std::size_t BeepSamples(int rate, std::int16_t* out, std::size_t capacity) {
    const std::size_t count =
        std::min(capacity, static_cast<std::size_t>(rate) * kMilliseconds / 1000);
    const double halfPeriod = rate * kDivisor / kTimerHertz / 2;
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::size_t>(static_cast<double>(i) / halfPeriod) % 2 ? -kAmplitude
                                                                                   : kAmplitude;
    return count;
}

Speaker::~Speaker() {
    close();
}

bool Speaker::open() {
    if (device_ != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &spec_, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void Speaker::close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
}

void Speaker::beep(std::uint64_t now) {
    if (!open()) return;  // no sound here: the bell is silent
    std::vector<std::int16_t> samples(static_cast<std::size_t>(spec_.freq) * kMilliseconds / 1000);
    samples.resize(BeepSamples(spec_.freq, samples.data(), samples.size()));
    SDL_ClearQueuedAudio(device_);
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * 2));
    SDL_PauseAudioDevice(device_, 0);
    until_ = now + kMilliseconds;
}

std::optional<std::uint64_t> Speaker::closeAt() const {
    if (device_ == 0) return std::nullopt;
    return until_ + kLingerMs;
}

void Speaker::closeIfDone(std::uint64_t now) {
    if (device_ != 0 && now >= until_ + kLingerMs) close();
}

}  // namespace hosts::desktop
