// The screen of the Windows edition: a console screen buffer of the program's own, made the
// active one for the run, so that the user's buffer, its text and its scroll-back come back
// untouched at the end. The frame's cells go into it with their PC attributes as they are, the
// colour table holds the VGA colours, and the cursor takes the PC's shapes.
#pragma once

#include <windows.h>

#include <vector>

#include "pc/frame.h"

namespace hosts::windows {

class ConsoleScreen {
  public:
    // Takes over the console the process is attached to, if any: makes a buffer of rows x cols
    // active, with the VGA colour table. Without a console nothing is shown.
    ConsoleScreen(int rows, int cols);
    ConsoleScreen(const ConsoleScreen&) = delete;
    ConsoleScreen& operator=(const ConsoleScreen&) = delete;

    bool available() const { return own_ != INVALID_HANDLE_VALUE; }

    // Writes the rows that differ from what the buffer holds and places the cursor.
    void show(const pc::Frame& frame);
    // The console may have redrawn or reflowed the buffer (a change of the window's size): the
    // next show writes every row.
    void invalidate();
    // The user's buffer active again, with its colour table and window as they were. Safe to
    // call more than once, and from the console's control handler thread.
    void putBack();

  private:
    void takeOver();
    void setSizeAndColours();
    // Rows count from 0 here, as the console's coordinates do.
    bool rowDiffers(const pc::Frame& frame, int row) const;
    void writeRows(const pc::Frame& frame, int first, int last);
    void placeCursor(const pc::Frame& frame);

    int rows_;
    int cols_;
    HANDLE original_ = INVALID_HANDLE_VALUE;  // the buffer active at start
    HANDLE own_ = INVALID_HANDLE_VALUE;
    CONSOLE_SCREEN_BUFFER_INFOEX originalInfo_{};
    bool haveOriginalInfo_ = false;
    std::vector<CHAR_INFO> shown_;  // what the buffer holds, rows x cols
    bool valid_ = false;            // whether shown_ is what the buffer holds
    COORD cursorAt_{-1, -1};
    CONSOLE_CURSOR_INFO cursor_{};
    LONG putBack_ = 0;  // set once the user's buffer is back
};

}  // namespace hosts::windows
