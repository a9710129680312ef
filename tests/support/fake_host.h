// A host for tests: keys come from a script, the display only counts how often it was shown.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/host.h"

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
    std::string output;
    std::function<void()> onShow;  // called each time the screen is shown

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
    bool inputIsConsole() const override { return inputConsole; }
    bool outputIsConsole() const override { return outputConsole; }
    void restore(int, int) override {}
};

// A console of `width` x `height` on a fake host, installed for the services.
struct FakeConsole {
    TextScreen screen;
    FakeHost host;
    Console console{screen, host};

    explicit FakeConsole(int width = 80, int height = 25) : screen(width, height) {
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
