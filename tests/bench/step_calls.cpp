// Runs fake format steps and the benchmarks' bare steps of the same kinds, in the current
// directory, each between two marks that a system call trace shows: a write of the mark to
// descriptor -1, which fails and does nothing else. The steps take the file in each state a
// format leaves it in: a writing step finds it empty, then holding a line end; a waiting step
// finds a line end, then nothing.
#include <unistd.h>

#include <cstring>
#include <string>

#include "bench/bare_steps.h"
#include "console/console.h"
#include "hosts/posix/file_system.h"
#include "hosts/posix/files.h"
#include "prompt/prompt.h"
#include "tests/support/fake_host.h"

namespace {

void Mark(const char* name) {
    [[maybe_unused]] const ssize_t failed = ::write(-1, name, std::strlen(name));
}

constexpr float kWritingHead = 4;  // a multiple of 4: the step writes a line end
constexpr float kWaitingHead = 5;

struct Step {
    const char* name;
    bool writing;
};
constexpr Step kSteps[] = {{"writing, file empty", true},
                           {"writing, file holds a line end", true},
                           {"waiting, file holds a line end", false},
                           {"waiting, file empty", false}};

}  // namespace

int main() {
    // The program's channels are its console's, on the Linux file calls.
    const hosts::posix::LinuxFileSystem fileSystem;
    hosts::posix::PosixFiles files{fileSystem};
    console::FakeConsole fake(80, 25, &files);
    prompt::DiskTouch(kWaitingHead);  // makes JUNK.FIL, empty
    for (const Step& step : kSteps) {
        Mark((std::string("program ") + step.name).c_str());
        prompt::DiskTouch(step.writing ? kWritingHead : kWaitingHead);
    }
    for (const Step& step : kSteps) {
        Mark((std::string("bare ") + step.name).c_str());
        bench::SameCallsStep(step.writing);
    }
    Mark("end");
    return 0;
}
