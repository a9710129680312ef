// The text screen: a grid of PC character cells with colours, a cursor, a scrolling text window
// (every row but the last) and the key legend on the bottom row. A plain model: it knows nothing
// of terminals or of redirected output; the display reads its frame and draws it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/printing.h"
#include "pc/frame.h"

namespace console {

class TextScreen {
  public:
    explicit TextScreen(int width = 80, int height = 25);

    // The screen services the fake prompt calls (through console/services.h).
    void setColor(std::optional<int> fg, std::optional<int> bg = std::nullopt,
                  std::optional<int> border = std::nullopt);
    void clearScreen();
    void print(std::string_view text, PrintEnd end);
    void locate(int row, int col);
    int cursorRow() const;

    // The primitives under printing. putChar acts on the control codes; putGlyph writes any
    // code as its glyph, as the line editor shows what is typed.
    void putChar(std::uint8_t code);
    void putGlyph(std::uint8_t code);
    void nextLine();
    void toggleKeyLegend();

    // Direct cursor access for the line editor, without the checks of locate. The column may
    // be width + 1: the last character went into the last column and the move is pending.
    int row() const { return row_; }
    int col() const { return col_; }
    void setCursor(int row, int col);
    void showCursor(pc::CursorShape shape);
    void hideCursor();

    // What plain output (a failure report) does to the screen: a character written into a cell
    // that keeps its colours, the whole screen scrolled, bottom row included, and the screen
    // cursor taken to the next row, but not below the last row of the text window.
    void setCharacter(int row, int col, std::uint8_t code);
    void scrollWholeScreen();
    void followLineEnd();

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint8_t attribute() const { return attr_; }
    bool legendOn() const { return legend_; }
    const pc::Cell& cell(int row, int col) const { return frame_.at(row, col); }

    // What the display draws; its cursor is the cell of the screen cursor.
    pc::Frame& frame();

  private:
    int windowBottom() const { return height_ - 1; }
    void bell() { ++frame_.bells; }
    void tab();
    void moveRight();
    void moveLeft();
    void moveUp();
    void moveDown();
    void home();
    void scrollWindow();
    void blankRow(int row);
    void drawBottomRow();
    void clearAll();

    int width_;
    int height_;
    pc::Frame frame_;
    int row_ = 1;
    int col_ = 1;
    int fg_ = 7;
    int bg_ = 0;
    std::uint8_t attr_ = 0x07;
    bool legend_ = false;
};

}  // namespace console
