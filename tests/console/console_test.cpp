// The console around the screen: printed text on a redirected standard output, and plain
// output as a failure report is written.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_host.h"

namespace console {
namespace {

class ConsoleTest : public ::testing::Test {
  protected:
    FakeConsole fake;
    Console& console = fake.console;
    TextScreen& screen = fake.screen;

    void print(const std::string& text, PrintEnd end = PrintEnd::None) { console.print(text, end); }
};

TEST_F(ConsoleTest, RedirectedOutputGoesOutAsBytes) {
    fake.host.outputConsole = false;
    screen.locate(4, 4);
    print("C:\\>");
    print("", PrintEnd::NewLine);
    print(std::string("a\0b\x07", 4), PrintEnd::NewLine);
    console.putChar(10);
    EXPECT_EQ(console.output.take(), "C:\\>\r\nab\x07\r\n\r\n");
    EXPECT_EQ(fake.row(4), "");  // the screen and its cursor are not touched
    EXPECT_EQ(screen.row(), 4);
    EXPECT_EQ(screen.col(), 4);

    // The fit rule counts the columns written out, tabs to the next stop of eight.
    print(std::string(70, 'x'));
    print("\t");                 // column 71 -> 73
    print(std::string(8, 'y'));  // 8 cells left: fits
    print("z");                  // none left: a line end first
    std::string out = console.output.take();
    EXPECT_EQ(out, std::string(70, 'x') + "\t" + std::string(8, 'y') + "\r\nz");
}

TEST_F(ConsoleTest, RedirectedColumnStartsAgainAfterEveryLineEndCode) {
    fake.host.outputConsole = false;
    for (char code : {'\n', '\r', '\x0b', '\x0c'}) {
        SCOPED_TRACE(int(code));
        print(std::string(75, 'x') + code);
        EXPECT_EQ(console.output.column(), 1);
        console.output.take();
        print(std::string(2, 'y'));  // column 1: no line end before it
        EXPECT_EQ(console.output.take(), "yy");
        console.nextLine();
        console.output.take();
    }
}

TEST_F(ConsoleTest, PresentWritesTheWaitingBytesOnce) {
    fake.host.outputConsole = false;
    print("dir", PrintEnd::NewLine);
    console.present();
    console.present();
    EXPECT_EQ(fake.host.output, "dir\r\n");
    EXPECT_EQ(fake.host.shows, 2);
}

TEST_F(ConsoleTest, PlainOutputKeepsCellColoursAndScrollsTheWholeScreen) {
    screen.setColor(14, 4);
    screen.locate(25, 1);
    print("legend");
    screen.setColor(7, 1);
    screen.locate(24, 5);
    console.beginPlainOutput();
    console.writePlain("\r\nDisk full\r\n");
    // A line feed on row 24 goes to row 25; the one on row 25 scrolls all rows.
    EXPECT_EQ(fake.row(24), "Disk full");
    EXPECT_EQ(fake.row(23).size(), 0u);
    EXPECT_EQ(screen.cell(24, 1).attr, 0x4E);  // the colours of the cell it landed in
    EXPECT_EQ(fake.row(25), "");
    EXPECT_EQ(screen.row(), 24);  // the screen cursor follows line ends within the window
    EXPECT_EQ(screen.col(), 1);
}

TEST_F(ConsoleTest, PlainOutputOnARedirectedOutputLeavesTheScreenAlone) {
    screen.locate(24, 1);
    print("last");
    fake.host.outputConsole = false;
    console.beginPlainOutput();
    console.writePlain("\r\nDisk full\r\n");
    EXPECT_EQ(console.output.take(), "\r\nDisk full\r\n");
    EXPECT_EQ(fake.row(24), "last");  // no scroll on the screen
    EXPECT_EQ(screen.row(), 24);
    EXPECT_EQ(screen.col(), 1);
}

}  // namespace
}  // namespace console
