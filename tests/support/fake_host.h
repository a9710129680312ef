// A host for tests: keys come from a script, the display only counts how often it was shown; and
// a machine without a disk, for the tests that open no file.
#pragma once

#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/files.h"
#include "console/host.h"
#include "console/messages.h"

namespace console {

class FakeHost : public Host {
  public:
    std::deque<pc::Key> keys;
    bool typedAhead =
        true;  // all scripted keys count as waiting (a paste); false: typed one by one
    bool inputConsole = true;
    bool outputConsole = true;
    int shows = 0;
    int bells = 0;
    int discards = 0;
    std::vector<std::size_t> refused;  // the counts of typed characters the editor refused
    std::string output;
    std::function<void()> onShow;      // called each time the screen is shown
    std::uintptr_t load = 0x08048000;  // where the program was loaded

    void type(std::string_view chars) {
        for (char c : chars) keys.push_back(pc::Key::character(static_cast<std::uint8_t>(c)));
    }
    void press(pc::KeyName name, std::uint8_t mods = 0) {
        keys.push_back(pc::Key::named(name, mods));
    }

    void show(pc::Frame& frame) override {
        ++shows;
        if (onShow) onShow();
        bells += frame.bells;
        frame.bells = 0;
        frame.scrolls.clear();
    }
    void writeOutput(std::string_view bytes) override { output += bytes; }
    std::optional<pc::Key> readKey() override {
        if (keys.empty()) return std::nullopt;
        pc::Key key = keys.front();
        keys.pop_front();
        return key;
    }
    bool keyWaiting() override { return typedAhead && !keys.empty(); }
    void discardTypedAhead() override {
        ++discards;
        keys.clear();
    }
    void typingRefused(std::size_t count) override { refused.push_back(count); }
    bool inputIsConsole() const override { return inputConsole; }
    bool outputIsConsole() const override { return outputConsole; }
    void restore(int, int) override {}
    std::uintptr_t loadAddress() const override { return load; }
};

// Every file call fails: there is no disk.
class NoFiles final : public Files {
  public:
    int failureOf(int error, FileStage) const override { return error ? kDeviceIoError : 0; }
    DirectoryResult currentDirectory() override { return {{}, EIO}; }
    OpenResult openForWriting(const char*) override { return {-1, EIO}; }
    int createExclusive(const char*) override { return EIO; }
    int cutAtCurrentPosition(int) override { return EIO; }
    int empty(int) override { return EIO; }
    WriteResult writeOnce(int, const void*, std::size_t) override { return {0, EIO}; }
    int sync(int) override { return EIO; }
    int close(int) override { return EIO; }
};

// A console of `width` x `height` on a fake host and `files` (none by default), installed for
// the services.
struct FakeConsole {
    TextScreen screen;
    FakeHost host;
    NoFiles noFiles;
    Console console;

    explicit FakeConsole(int width = 80, int height = 25, Files* files = nullptr)
        : screen(width, height), console(screen, host, files ? *files : noFiles) {
        screen.setColor(7, 1, 1);
        screen.clearScreen();
        InstallConsole(&console);
    }
    ~FakeConsole() { InstallConsole(nullptr); }

    std::string row(int r) const {
        std::string text;
        for (int c = 1; c <= screen.width(); ++c) text += static_cast<char>(screen.cell(r, c).ch);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
};

}  // namespace console
