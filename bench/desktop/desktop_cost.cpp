// What the desktop edition costs, each side on a desktop of its own (Xvfb and openbox, 1280 x
// 1024):
//   1. Idle at the prompt: the CPU of fakecmd-desktop against a bare SDL program that shows the
//      same start screen full screen and blinks the same cursor (bare_sdl.cpp), each with the X
//      server's CPU beside it. Goal: at most 1.5 times the bare program's.
//   2. A whole FORMAT at the shipped pace (20 ms a step): fakecmd-desktop against the terminal
//      program in xterm, the drawing counted on both sides (the X server, and xterm).
//
//   desktop_cost PACED_BUILD     (the build directory of the desktop preset: the shipped pace)
#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "pc/palette.h"
#include "pc/vga_glyphs.h"
#include "pc/vga_painter.h"
#include "tests/desktop/x_session.h"

namespace {

namespace fs = std::filesystem;
using desktop_test::Process;
using desktop_test::XSession;
using namespace std::chrono_literals;

constexpr auto kIdleSpan = 20s;
constexpr int kIdleRuns = 3;
constexpr auto kFormatSpan = 56s;  // 2,476 steps of 20 ms, and the prompt after them

// CPU seconds that process `pid`, all its threads and all its descendants have used, to the
// nanosecond (the scheduler's own account, /proc/PID/task/TID/schedstat).
double CpuOf(pid_t pid) {
    double seconds = 0;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long nanoseconds = 0;
        if (schedstat >> nanoseconds) seconds += static_cast<double>(nanoseconds) / 1e9;
        std::ifstream children(task.path() / "children");
        pid_t child = 0;
        while (children >> child) seconds += CpuOf(child);
    }
    return seconds;
}

// The start screen as fakecmd-desktop paints it, for the bare program to show.
void WriteStartScreen(const fs::path& bmp) {
    pc::Frame frame;
    frame.cells.assign(80 * 25, pc::Cell{' ', 0x17});
    for (int i = 0; i < 4; ++i) frame.at(1, i + 1).ch = static_cast<std::uint8_t>("C:\\>"[i]);
    pc::PixelColours colours{};
    std::copy(pc::kVgaRgb.begin(), pc::kVgaRgb.end(), colours.begin());
    pc::VgaPainter painter(pc::VgaGlyphs(), colours);
    std::vector<std::uint32_t> pixels(720 * 400);
    painter.paint(frame, {}, {pixels.data(), 720, 400, 720});
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), 720, 400, 32, 720 * 4,
                                                              SDL_PIXELFORMAT_RGB888);
    SDL_SaveBMP(surface, bmp.c_str());
    SDL_FreeSurface(surface);
}

struct Cpu {
    double program = 0, server = 0;
};

// The CPU per second of `args` and of the X server over kIdleSpan, once it has settled.
Cpu IdleCpu(const std::vector<std::string>& args, const fs::path& logs) {
    fs::create_directories(logs / "run");
    XSession x(1280, 1024, logs);
    Process program(args, x.environment(), logs / "run", logs / "program.log");
    std::this_thread::sleep_for(2s);
    const Cpu before{CpuOf(program.pid()), CpuOf(x.serverPid())};
    std::this_thread::sleep_for(kIdleSpan);
    const double span = std::chrono::duration<double>(kIdleSpan).count();
    return {(CpuOf(program.pid()) - before.program) / span * 1000,
            (CpuOf(x.serverPid()) - before.server) / span * 1000};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Idle(const fs::path& work) {
    const fs::path bmp = work / "start.bmp";
    WriteStartScreen(bmp);
    struct Side {
        const char* name;
        std::vector<std::string> args;
        std::vector<double> program, server;
    };
    Side sides[] = {{"fakecmd-desktop", {FAKECMD_DESKTOP_BIN}, {}, {}},
                    {"bare SDL program", {BARE_SDL_BIN, bmp.string(), "36", "0"}, {}, {}}};
    for (int run = 0; run < kIdleRuns; ++run) {
        for (Side& side : sides) {
            const Cpu cpu = IdleCpu(side.args, work / ("idle-" + std::to_string(run)));
            side.program.push_back(cpu.program);
            side.server.push_back(cpu.server);
        }
    }
    std::printf("Idle at the prompt, CPU ms a second over %lld s, the median of %d runs:\n",
                static_cast<long long>(kIdleSpan.count()), kIdleRuns);
    const char* names[] = {"idle", "idle_bare"};
    for (int i = 0; i < 2; ++i) {
        const std::string name = std::string("desktop_cost.") + names[i];
        bench::PrintFigure(name + "_ms_per_s", Median(sides[i].program), 2, "ms");
        bench::PrintFigure(name + "_server_ms_per_s", Median(sides[i].server), 2, "ms");
    }
    const double ratio = Median(sides[0].program) / std::max(Median(sides[1].program), 1e-6);
    bench::PrintFigure("desktop_cost.idle_over_bare", ratio, 2, "x", {"<=", 1.5});
}

// A whole FORMAT at the shipped pace: the CPU of everything that draws it.
void Format(const fs::path& paced, const fs::path& work) {
    struct Side {
        const char* name;  // in the figures' names
        std::vector<std::string> args;
        const char* host;  // what stands between the program and the X server, if anything
    };
    const Side sides[] = {
        {"format", {(paced / "fakecmd-desktop").string()}, nullptr},
        {"format_xterm",
         {"xterm", "-geometry", "80x25", "-e", (paced / "fakecmd").string()},
         "xterm"},
    };
    std::printf("A whole FORMAT at the shipped pace, CPU seconds over %lld s, drawing counted:\n",
                static_cast<long long>(kFormatSpan.count()));
    double all[2] = {};
    for (int i = 0; i < 2; ++i) {
        const Side& side = sides[i];
        const fs::path logs = work / (std::string("format-") + (side.host ? "xterm" : "desktop"));
        fs::create_directories(logs / "run");
        XSession x(1280, 1024, logs);
        Process program(side.args, x.environment(), logs / "run", logs / "program.log");
        std::this_thread::sleep_for(2s);
        const double programBefore = CpuOf(program.pid()), serverBefore = CpuOf(x.serverPid());
        x.xdotool({"type", "format"});
        x.xdotool({"key", "Return"});
        std::this_thread::sleep_for(kFormatSpan);
        const double own = CpuOf(program.pid()) - programBefore;
        const double server = CpuOf(x.serverPid()) - serverBefore;
        all[i] = own + server;
        const std::string name = std::string("desktop_cost.") + side.name;
        bench::PrintFigure(name + "_program_s", own, 2, "s");
        bench::PrintFigure(name + "_server_s", server, 2, "s");
        bench::PrintFigure(name + "_all_s", all[i], 2, "s");
        if (!fs::exists(logs / "run" / "JUNK.FIL"))
            std::printf("%s: no JUNK.FIL: the format did not run\n", side.name);
    }
    bench::PrintFigure("desktop_cost.format_over_xterm", all[0] / std::max(all[1], 1e-6), 2, "x");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PACED_BUILD\n", argv[0]);
        return 2;
    }
    if (std::optional<std::string> missing = desktop_test::MissingDesktopTools()) {
        std::printf("skipped: %s\n", missing->c_str());
        return 0;
    }
    const fs::path work = fs::temp_directory_path() / ("desktop-cost-" + std::to_string(getpid()));
    fs::create_directories(work);
    Idle(work);
    Format(fs::absolute(argv[1]), work);
    fs::remove_all(work);
}
