// The bell of fakecmd-desktop, heard in what SDL's disk audio driver writes: each bell key beeps
// the PC's tone once, the beeps of keys typed in one go one after the other, a long run of them
// cut short; silent where SDL has no audio device, and where the disk driver would write its file
// into the current directory, which holds nothing but JUNK.FIL. The program goes on either way.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "../cannot_run.h"
#include "desktop_run.h"

namespace desktop_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRate = 48000;  // the program's samples a second, 16 bits each
constexpr double kPcHertz = 1193182.0 / 1331;

enum class Audio {
    NoDevice,
    DiskFileNotNamed,
    DiskFileHere,
    DiskFileHereByFullPath,
    DiskElsewhere
};

struct BellCase {
    const char* name;
    Audio audio;
    int bellKeys;  // Up keys, typed in one go
    int leastBeeps;
    int mostBeeps;
};

void PrintTo(const BellCase& c, std::ostream* os) {
    *os << c.name;
}

const BellCase kBellCases[] = {
    {"NoDevice", Audio::NoDevice, 1, 0, 0},
    {"DiskFileNotNamed", Audio::DiskFileNotNamed, 1, 0, 0},
    {"DiskFileHere", Audio::DiskFileHere, 1, 0, 0},
    {"DiskFileHereByFullPath", Audio::DiskFileHereByFullPath, 1, 0, 0},
    {"ThreeBellKeysInOneGo", Audio::DiskElsewhere, 3, 3, 3},
    // At most 16 beeps wait at once; one ends every quarter of a second, so keys that reach the
    // program over a second may add a few.
    {"FortyBellKeysInOneGo", Audio::DiskElsewhere, 40, 16, 20},
};

std::vector<std::string> EnvironmentFor(Audio audio, const fs::path& here,
                                        const fs::path& elsewhere) {
    const std::string disk = "SDL_AUDIODRIVER=disk", file = "SDL_DISKAUDIOFILE";
    switch (audio) {
        case Audio::NoDevice:
            return {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:/nonexistent"};
        case Audio::DiskFileNotNamed:
            return {disk, file};
        case Audio::DiskFileHere:
            return {disk, file + "=beep.raw"};
        case Audio::DiskFileHereByFullPath:
            return {disk, file + "=" + (here / "beep.raw").string()};
        case Audio::DiskElsewhere:
            return {disk, file + "=" + elsewhere.string()};
    }
    return {};
}

struct Tone {
    std::size_t start = 0;  // in samples
    std::size_t length = 0;
    int flips = 0;  // changes of sign
    double seconds() const { return static_cast<double>(length) / kRate; }
    double hertz() const { return flips / 2.0 / seconds(); }
};

struct Heard {
    std::vector<Tone> tones;
    double silenceAfter = 0;  // seconds of silence after the last tone
};

// The tones in the samples written so far: the runs of samples that are not silent.
Heard Listen(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    Heard heard;
    std::size_t end = 0;
    for (std::size_t i = 0; i < samples.size();) {
        if (samples[i] == 0) {
            ++i;
            continue;
        }
        Tone tone{i, 1, 0};
        for (++i; i < samples.size() && samples[i] != 0; ++i, ++tone.length)
            tone.flips += (samples[i] > 0) != (samples[i - 1] > 0);
        heard.tones.push_back(tone);
        end = i;
    }
    heard.silenceAfter = static_cast<double>(samples.size() - end) / kRate;
    return heard;
}

// Waits until at least `least` tones have sounded and then a silence longer than any pause
// between two beeps: SDL writes silence only once nothing is left to play.
Heard WaitToHear(const fs::path& file, int least, DesktopRun& run) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    Heard heard;
    do {
        heard = Listen(file);
        if (static_cast<int>(heard.tones.size()) >= least && heard.silenceAfter >= 0.5) break;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < until && run.process().running());
    return heard;
}

class BellTest : public ::testing::TestWithParam<BellCase> {
  protected:
    void SetUp() override {
        if (std::optional<std::string> missing = MissingDesktopTools()) CANNOT_RUN(*missing);
    }
    TempDirectory temp_;
};

TEST_P(BellTest, EachBellBeepsOnceOrIsSilentAndNothingIsWrittenHere) {
    const BellCase& c = GetParam();
    const fs::path here = temp_.path() / "run", sound = temp_.path() / "beep.raw";
    XSession x(1024, 768, temp_.path());
    DesktopRun run(x, here, {}, EnvironmentFor(c.audio, here, sound));
    ASSERT_TRUE(run.waitForRows({"C:\\>"}));
    std::vector<std::string> keys{"key", "--delay", "0"};
    keys.insert(keys.end(), static_cast<std::size_t>(c.bellKeys), "Up");
    ASSERT_TRUE(x.xdotool(keys));
    if (c.mostBeeps > 0) {
        const Heard heard = WaitToHear(sound, c.leastBeeps, run);
        const int beeps = static_cast<int>(heard.tones.size());
        EXPECT_GE(beeps, c.leastBeeps);
        EXPECT_LE(beeps, c.mostBeeps);
        for (std::size_t i = 0; i < heard.tones.size(); ++i) {
            SCOPED_TRACE("beep " + std::to_string(i + 1));
            const Tone& tone = heard.tones[i];
            EXPECT_NEAR(tone.seconds(), 0.2, 0.01);
            EXPECT_NEAR(tone.hertz(), kPcHertz, 10);
            if (i > 0) {
                const Tone& before = heard.tones[i - 1];
                EXPECT_GE(tone.start - before.start - before.length, kRate / 25)
                    << "no pause between two beeps";
            }
        }
    }
    // It goes on after the bells, and ends as it always does.
    run.type("dir");
    ASSERT_TRUE(run.waitForRows({"C:\\>dir"}));
    run.keys({"ctrl+c"});
    ASSERT_TRUE(run.waitForRows({"C:\\>dir*Break*", "Hit any key to return to system"}));
    const std::optional<int> status = run.pressAKeyToEnd();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(here))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{}) << "written into the current directory";
}

INSTANTIATE_TEST_SUITE_P(Bells, BellTest, ::testing::ValuesIn(kBellCases),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace desktop_test
