#include "bench/session.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "console/console.h"
#include "console/failure.h"
#include "console/services.h"
#include "console/text_screen.h"
#include "hosts/posix/file_system.h"
#include "hosts/posix/files.h"
#include "prompt/prompt.h"
#include "prompt/texts.h"
#include "tests/support/fake_host.h"

namespace bench {
namespace {

using pc::Key;
using pc::KeyName;

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEsc = 27;

// A fake host that keeps a copy of every frame it is asked to show, tagged by the last key it
// handed out.
class RecordingHost : public console::FakeHost {
  public:
    std::vector<ShownFrame> shown;

    // The kind of answer the Enter of each line leads to, in the order of the lines.
    std::vector<FrameKind> answers;

    void show(pc::Frame& frame) override {
        shown.push_back({frame, kindNow(frame)});
        FakeHost::show(frame);
    }
    std::optional<Key> readKey() override {
        std::optional<Key> key = FakeHost::readKey();
        if (key) {
            lastWasEnter_ = key->name == KeyName::Char && key->ch == kEnter;
            if (lastWasEnter_) ++linesEntered_;
            readAny_ = true;
        }
        return key;
    }

  private:
    // A frame with the cursor hidden is a step of the fake format; the first frame shown at the
    // prompt after an Enter shows the answer to that line.
    FrameKind kindNow(const pc::Frame& frame) {
        if (!readAny_) return FrameKind::Start;
        if (!lastWasEnter_) return FrameKind::Key;
        FrameKind answer = answers[linesEntered_ - 1];
        if (!frame.cursorVisible) return FrameKind::FormatStep;
        lastWasEnter_ = false;
        return answer == FrameKind::FormatStep ? FrameKind::FormatEnd : answer;
    }

    bool readAny_ = false;
    bool lastWasEnter_ = false;
    std::size_t linesEntered_ = 0;
};

// A fresh directory under /tmp, current for the lifetime of this object.
class TemporaryDirectory {
  public:
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fakecmd-bench-XXXXXX");
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TemporaryDirectory() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

Key NamedKey(char letter) {
    switch (letter) {
        case 'L':
            return Key::named(KeyName::Left);
        case 'R':
            return Key::named(KeyName::Right);
        case 'H':
            return Key::named(KeyName::Home);
        case 'E':
            return Key::named(KeyName::End);
        case 'I':
            return Key::named(KeyName::Insert);
        case 'D':
            return Key::named(KeyName::Delete);
        case 'B':
            return Key::character(kBackspace);
        case 'X':
            return Key::character(kEsc);
        default:
            throw std::invalid_argument("unknown key in script");
    }
}

}  // namespace

const char* KindName(FrameKind kind) {
    static const char* const kNames[kFrameKinds] = {"start",      "edit key",    "DIR answer",
                                                    "CLS answer", "bad command", "format step",
                                                    "format end"};
    return kNames[static_cast<int>(kind)];
}

KeyScript Keys(const std::string& notation) {
    KeyScript keys;
    for (std::size_t i = 0; i < notation.size(); ++i) {
        if (notation[i] == '{' && i + 2 < notation.size() && notation[i + 2] == '}') {
            keys.push_back(NamedKey(notation[i + 1]));
            i += 2;
        } else {
            keys.push_back(Key::character(static_cast<std::uint8_t>(notation[i])));
        }
    }
    keys.push_back(Key::character(kEnter));
    return keys;
}

std::vector<ScriptLine> StandardSession() {
    using K = FrameKind;
    std::vector<ScriptLine> lines;
    for (int i = 0; i < 5; ++i) lines.push_back({Keys("dir"), K::Dir});
    lines.push_back({Keys("cls"), K::Cls});
    lines.push_back({Keys("format c:"), K::FormatStep});
    // Lines typed with corrections, and what the corrected line is.
    const std::pair<const char*, FrameKind> kEdited[] = {
        {"dri{B}{B}ir", K::Dir},                      // dir
        {"vre{L}{L}e{E}r", K::Bad},                   // veer
        {"cls{H}{D}{D}{D}dir", K::Dir},               // dir
        {"copy a: b:{X}ver", K::Bad},                 // ver
        {"mem /c{L}{L}{I}x{E}", K::Bad},              // mem x/c
        {"echo hello{H}{R}{R}{R}{R}{D}", K::Bad},     // echohello
        {"type{R}{R}autoexec.bat", K::Bad},           // type  autoexec.bat
        {"cd \\dos{B}{B}{B}windows", K::Bad},         // cd \windows
        {"del *.*{H}{I}rem ", K::Bad},                // rem del *.*
        {"xcopy{L}{L}{L}{L}{L}{D}", K::Bad},          // copy
        {"Dir{E}/w", K::Dir},                         // Dir/w
        {"attrib +r{B}{B}-r", K::Bad},                // attrib -r
        {"chkdsk c: /f{X}chkdsk", K::Bad},            // chkdsk
        {"edit config.sys{H}{I}n", K::Bad},           // nedit config.sys
        {"path{R}{R}c:\\dos", K::Bad},                // path  c:\dos
        {"ver{I}{L}{L}x", K::Bad},                    // vxr
        {"label{H}{D}{D}{D}{D}{D}vol", K::Bad},       // vol
        {"sys a:{L}{L}{B}{B}{B}", K::Bad},            // sa:
        {"deltree{H}{R}{R}{R}{I}x{X}cls", K::Cls},    // cls
        {"mode con lines=50{L}{L}{B}{B}43", K::Bad},  // mode con line43
    };
    for (const auto& [notation, answer] : kEdited) lines.push_back({Keys(notation), answer});
    return lines;
}

std::vector<ShownFrame> RecordSession(const std::vector<ScriptLine>& lines) {
    TemporaryDirectory directory;
    console::TextScreen screen(80, 25);
    RecordingHost host;
    host.typedAhead = false;  // typed one by one: every key is read after a flush
    for (const ScriptLine& line : lines) {
        host.keys.insert(host.keys.end(), line.keys.begin(), line.keys.end());
        host.answers.push_back(line.answer);
    }
    const hosts::posix::LinuxFileSystem fileSystem;
    hosts::posix::PosixFiles files{fileSystem};
    console::Console theConsole{screen, host, files};
    console::InstallConsole(&theConsole);

    // The prompt loop, run until the script has no more keys: the editor then raises
    // "Input past end of file", which ends the recording.
    console::SetColor(7, 1, 1);
    console::ClearScreen();
    console::PrintString(console::Text(prompt::kPrompt), console::PrintEnd::None);
    try {
        for (;;) {
            prompt::CommandStep();
            console::PrintString(console::Text(prompt::kPrompt), console::PrintEnd::None);
        }
    } catch (const console::RunTimeFailure&) {
    }
    console::InstallConsole(nullptr);
    return std::move(host.shown);
}

}  // namespace bench
