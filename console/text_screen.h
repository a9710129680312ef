// The text screen: a grid of PC character cells with colours, a cursor, a scrolling text window
// (every row but the last) and the key legend on the bottom row. A plain model: it knows nothing
// of terminals; the display reads its frame and draws it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/text.h"
#include "platform/frame.h"

namespace console {

enum class PrintEnd { None, NewLine };

class TextScreen {
  public:
    explicit TextScreen(int width = 80, int height = 25);

    // The services the fake prompt calls.
    void SetColor(std::optional<int> fg, std::optional<int> bg = std::nullopt,
                  std::optional<int> border = std::nullopt);
    void ClearScreen();
    void PrintString(const Text& text, PrintEnd end);
    void PrintSingle(float value, PrintEnd end);
    void Locate(int row, int col);
    int CursorRow() const;

    // The primitives under printing, also used by the line editor to echo what is typed.
    void PutChar(std::uint8_t code, bool screenOnly = false);
    void NextLine(bool screenOnly = false);
    void ToggleKeyLegend();

    // Direct cursor access for the line editor, without the checks of Locate. The column may
    // be width + 1: the last character went into the last column and the move is pending.
    int row() const { return row_; }
    int col() const { return col_; }
    void setCursor(int row, int col);
    void showCursor(platform::CursorShape shape);
    void hideCursor();

    // Plain output, as a failure report is written: at the console's own cursor (which starts
    // where the screen cursor stands), keeping the colours already in each cell; CR and LF move
    // it, and an LF on the bottom row scrolls the whole screen. The screen cursor follows each
    // line end, but not below the last row of the text window.
    void beginPlainOutput();
    void writePlain(std::string_view bytes);

    // Redirected standard output: printed text goes to these bytes instead of the cells.
    void setRedirected(bool on) { redirected_ = on; }
    bool redirected() const { return redirected_; }
    std::string takeRedirectedOutput();
    bool hasRedirectedOutput() const { return !redirectedOut_.empty(); }

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint8_t attribute() const { return attr_; }
    int border() const { return border_; }
    bool legendOn() const { return legend_; }
    const platform::Cell& cell(int row, int col) const { return frame_.at(row, col); }

    // What the display draws; its cursor is the cell of the screen cursor.
    platform::Frame& frame();

  private:
    int windowBottom() const { return height_ - 1; }
    void writeCell(std::uint8_t code);
    void moveRight();
    void moveLeft();
    void scrollWindow();
    void blankRow(int row);
    void drawBottomRow();
    void clearAll();
    void printItem(std::string_view text, PrintEnd end);
    int cellsLeft() const;
    void putRedirected(std::uint8_t code);
    void plainDown();
    void plainLineFeed();
    void followLineEnd();
    void plainChar(std::uint8_t code);

    int width_;
    int height_;
    platform::Frame frame_;
    int row_ = 1;
    int col_ = 1;
    int fg_ = 7;
    int bg_ = 0;
    int border_ = 0;
    std::uint8_t attr_ = 0x07;
    bool legend_ = false;
    bool redirected_ = false;
    int outColumn_ = 1;
    std::string redirectedOut_;
    int plainRow_ = 1;
    int plainCol_ = 1;
};

}  // namespace console
