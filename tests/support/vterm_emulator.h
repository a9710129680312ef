// A terminal emulated by libvterm, fed with the program's bytes and read back cell by cell: for
// the native tests that check what a real terminal would show.
#pragma once

#include <vterm.h>

#include <string>
#include <utility>

#include "terminal/render/encoding.h"

namespace support {

class Emulator {
  public:
    Emulator(int rows = 25, int cols = 80);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Without background colour erase, as GNU screen by default, the cells that erasing,
    // inserting and scrolling bring in take the default colours; libvterm itself would fill
    // them with the pen's background, so each such sequence is fed with the background reset.
    void feed(const std::string& bytes);
    bool backgroundErase = true;

    void resize(int rows, int cols);
    int rows() const;
    int cols() const;
    VTermScreenCell cell(int row, int col) const;  // from 1
    // The first character of the cell, a space where there is none.
    char glyph(int row, int col) const;
    // The rows, each without its trailing spaces, without the empty rows at the end.
    std::string text() const;
    terminal::render::Pos cursor() const;
    // No bold and the default colours.
    bool penIsPlain() const;
    // What the terminal sends for a key now.
    std::string keyBytes(VTermKey key);

    bool cursorVisible = true;
    int cursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;
    bool cursorBlink = false;
    int bells = 0;

  private:
    void write(const std::string& bytes);
    std::string penBackground() const;
    std::pair<int, int> size() const;
    static void OnOutput(const char* bytes, size_t length, void* user);
    static int SetProp(VTermProp prop, VTermValue* value, void* user);
    static int Bell(void* user);
    static const VTermScreenCallbacks kCallbacks;

    VTerm* vt_;
    VTermScreen* screen_;
    std::string sent_;
};

}  // namespace support
