// fakecmd inside a real terminal program: directly in the harness's pseudo-terminal, or inside
// tmux or GNU screen running there, each with a private socket and a configuration of its own.
//
//     HostedRun run(Host::Tmux, {"TERM=xterm-256color"});
//     run.session().type("dir\r");
//     ...
//     run.waitForEnd();  // fakecmd ended; the screen stays as it left it
//     EXPECT_EQ(run.exitStatus(), 0);
//
// fakecmd runs under a small shell script that records the terminal modes before and after it
// and its exit status, then waits, so that what it left stays on the screen to be read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace e2e {

enum class Host { Direct, Tmux, Screen };

// What a host needs that may be missing from this machine ("" when nothing is): its program,
// or the terminfo entry named by term.
std::string MissingFor(Host host, std::string_view term);

// True when the terminfo entry `name` is installed.
bool HasTerminfo(std::string_view name);

// Runs a command without a terminal, its environment this process's with entries applied (as in
// Options::env) and without a surrounding tmux or screen; returns what it printed on standard
// output. A command still running after limitMs is killed.
std::string RunCommand(std::vector<std::string> argv, const std::vector<std::string>& entries = {},
                       int limitMs = 5000);

// The path of program name found in PATH, or "".
std::string FindProgram(std::string_view name);

struct HostOptions {
    Host host = Host::Direct;
    // The environment of the outer program (fakecmd itself, tmux or screen): "NAME=VALUE" or a
    // bare "NAME" to remove it, as in Options::env.
    std::vector<std::string> env{};
    std::string innerTerm{};  // tmux's default-terminal; empty keeps tmux's own
};

class HostedRun {
  public:
    explicit HostedRun(const HostOptions& options);  // throws std::runtime_error
    ~HostedRun();  // stops tmux's server or screen's session, removes every file it made
    HostedRun(const HostedRun&) = delete;
    HostedRun& operator=(const HostedRun&) = delete;

    Session& session() { return *session_; }
    const std::string& workDir() const { return work_; }

    bool waitForEnd(int timeoutMs = 20000);  // fakecmd has ended (the script wrote its status)
    std::optional<int> exitStatus() const;
    // The terminal's modes in the format of `stty -g`, as the script read them.
    std::string modesBefore() const;
    std::string modesAfter() const;

  private:
    std::vector<std::string> argvFor(const HostOptions& options) const;
    void writeConfig(const HostOptions& options) const;
    void stopHost();

    Host host_;
    std::string root_, work_, socket_;
    std::unique_ptr<Session> session_;
};

}  // namespace e2e

namespace e2e {

// The VGA value of PC colour pc (0-15).
std::uint32_t VgaRgb(int pc);

// The largest difference of one channel between two 0xRRGGBB colours.
int ColourDistance(std::uint32_t a, std::uint32_t b);

// The PC colour a cell's colour looks like: the harness's number where it has one, else the PC
// colour within maxDistance of its RGB (for an entry above 15 the standard palette's, such as
// 19 #0000AF for blue), else kOtherColour.
int LookOf(int pc, const RawColour& raw, int maxDistance = 10);

}  // namespace e2e
