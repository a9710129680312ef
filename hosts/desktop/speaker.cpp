#include "hosts/desktop/speaker.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "pc/frame.h"

namespace hosts::desktop {
namespace {

// The PC's beep: the timer's 1.19318 MHz divided by 1331, for a fifth of a second.
constexpr double kTimerHertz = 1193182.0;
constexpr int kDivisor = 1331;
constexpr int kToneMs = 200;
// Between two beeps in a row, so that each is heard as its own.
constexpr int kPauseMs = 50;
constexpr std::int16_t kAmplitude = 1600;  // a twentieth of full scale, as the page's
constexpr int kRate = 48000;
// The device stays open this long after the beeps: keys that beep in a row reuse it.
constexpr std::uint64_t kLingerMs = 2000;

}  // namespace

std::vector<std::int16_t> BeepSamples(int rate) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(rate) * (kToneMs + kPauseMs) / 1000);
    const std::size_t tone = static_cast<std::size_t>(rate) * kToneMs / 1000;
    const double halfPeriod = rate * kDivisor / kTimerHertz / 2;
    for (std::size_t i = 0; i < tone; ++i)
        samples[i] = static_cast<std::size_t>(static_cast<double>(i) / halfPeriod) % 2 ? -kAmplitude
                                                                                       : kAmplitude;
    return samples;
}

bool AudioWritesIntoTheCurrentDirectory() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::string_view(driver) != "disk") return false;
    const char* name = SDL_getenv("SDL_DISKAUDIOFILE");
    if (!name || !*name) return true;
    std::filesystem::path folder = std::filesystem::path(name).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    const bool here = std::filesystem::equivalent(".", folder, error);
    return here || error;  // a folder that cannot be looked at is none that SDL could write to
}

Speaker::~Speaker() {
    close();
}

bool Speaker::open() {
    if (device_ != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{}, got{};
    wanted.freq = kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    if (!AudioWritesIntoTheCurrentDirectory())
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    beep_ = BeepSamples(got.freq);
    bytesPerSecond_ = got.freq * static_cast<int>(sizeof(std::int16_t));
    return true;
}

void Speaker::close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
}

void Speaker::beep(std::uint64_t now, int bells) {
    if (bells <= 0 || !open()) return;  // no sound here: the bell is silent
    const auto beepBytes = static_cast<Uint32>(beep_.size() * sizeof(std::int16_t));
    // A beep partly played counts as waiting until its end.
    const auto waiting =
        static_cast<int>((SDL_GetQueuedAudioSize(device_) + beepBytes - 1) / beepBytes);
    for (int beep = waiting; beep < std::min(waiting + bells, pc::kMaxBells); ++beep)
        SDL_QueueAudio(device_, beep_.data(), beepBytes);
    SDL_PauseAudioDevice(device_, 0);
    until_ = now + playTime(SDL_GetQueuedAudioSize(device_));
}

std::uint64_t Speaker::playTime(Uint32 bytes) const {
    return bytes * std::uint64_t{1000} / static_cast<std::uint64_t>(bytesPerSecond_);
}

std::optional<std::uint64_t> Speaker::closeAt() const {
    if (device_ == 0) return std::nullopt;
    return until_ + kLingerMs;
}

void Speaker::closeIfDone(std::uint64_t now) {
    if (device_ == 0 || now < until_ + kLingerMs) return;
    // A device that plays behind time (SDL's disk driver on a busy machine) keeps what it has
    // still to play.
    if (const Uint32 left = SDL_GetQueuedAudioSize(device_)) {
        until_ = now + playTime(left);
        return;
    }
    close();
}

}  // namespace hosts::desktop
