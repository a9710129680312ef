/*
 * Drives a ChannelTable over real files and checks what open, print and close leave on disk, and
 * which error number a refused call raises. Text gathers in a buffer and reaches the file when
 * that is full or at the close, so many tests read the file between the calls. FailureOf turns a
 * raised error into its number, and equal Snapshot texts before and after a refused call show that
 * nothing changed. The tests alter the current directory, the umask and resource limits, which
 * belong to the whole process and must be put back. The last tests go through the console's
 * services instead of the table.
 */
#include "console/channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../cannot_run.h"
#include "console/failure.h"
#include "tests/support/edition_files.h"
#include "tests/support/fake_host.h"

namespace console {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// The run-time error that `call` raises, or 0.
int FailureOf(const std::function<void()>& call) {
    // Only RunTimeFailure is turned into a number; another exception passes through and fails the
    // test.
    try {
        call();
    } catch (const RunTimeFailure& failure) {
        return failure.number;
    }
    return 0;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the bytes are in
    // the file before the next call looks at it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as empty, so an empty result does not prove that the file exists. Snapshot
// tells the two apart.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `count` bytes of text that hold no 0x1A and no line end.
std::string Letters(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text.push_back(static_cast<char>('a' + i % 26));
    return text;
}

// The count includes the descriptor that the listing itself holds on the directory. That is one in
// each call, so counts can be compared with each other.
std::size_t OpenDescriptors() {
    auto entries = fs::directory_iterator("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

char KindOf(fs::file_type type) {
    switch (type) {
        case fs::file_type::regular:
            return 'f';
        case fs::file_type::directory:
            return 'd';
        case fs::file_type::symlink:
            return 'l';
        case fs::file_type::fifo:
            return 'p';
        case fs::file_type::character:
            return 'c';
        default:
            return '?';
    }
}

// Every path below `root` with its kind, permissions, link target and contents.
std::string Snapshot(const fs::path& root) {
    std::vector<std::string> lines;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        // The status is that of the link and not of its target, so a dangling link is listed
        // instead of raising an error.
        fs::file_status status = entry.symlink_status();
        std::ostringstream line;
        line << fs::relative(entry.path(), root).string() << ' ' << KindOf(status.type()) << ' '
             << std::oct << static_cast<int>(status.permissions());
        if (fs::is_symlink(status)) line << " -> " << fs::read_symlink(entry.path()).string();
        // Only regular files are read: opening a fifo here would wait for a writer.
        if (fs::is_regular_file(status)) line << " [" << ReadFile(entry.path()) << ']';
        lines.push_back(line.str());
    }
    // A directory is listed in no fixed order; without sorting, two snapshots of the same tree
    // could differ.
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& line : lines) all += line + '\n';
    return all;
}

// Runs each test in the empty directory <fresh>/work, so that the directory above it is ours
// too and can be checked for files that should not be there.
class ChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fixed mask makes the permissions in the snapshots the same for every user: a file made
        // with 0666 comes out as 644, as kEmptyJunkFile expects.
        savedMask_ = ::umask(022);
        home_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "channel_test.XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in place, so the pattern must be a
        // writable string and is the directory's name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directory(root_ / "work");
        fs::current_path(root_ / "work");
        descriptors_ = OpenDescriptors();
    }

    void TearDown() override {
        // table_ is destroyed only after TearDown, so it cannot hide a channel the test forgot:
        // each test has to close its channels itself.
        EXPECT_EQ(OpenDescriptors(), descriptors_) << "a descriptor was left open";
        // The directory must be left before it is removed, or the next SetUp would ask for a
        // current directory that no longer exists.
        fs::current_path(home_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        ::umask(savedMask_);
    }

    // Empties the directory but keeps it, since it is the current directory of the process. Links
    // are removed without touching what they point to.
    void ClearWorkDirectory() {
        for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "work"))
            fs::remove_all(entry.path());
    }

    fs::path home_;
    fs::path root_;
    mode_t savedMask_ = 0;
    std::size_t descriptors_ = 0;
    ChannelTable table_{support::EditionFiles()};
};

// What a writing step of an earlier format left: the only contents an existing JUNK.FIL may
// have for the channel to take it over.
const std::string kOldContents = "\r\n";
// What Snapshot shows when the directory holds nothing but an empty JUNK.FIL.
const std::string kEmptyJunkFile = "JUNK.FIL f 644 []\n";

TEST_F(ChannelTest, AbsentFileIsCreatedAndStaysEmpty) {
    table_.open("JUNK.FIL"sv, 1);
    EXPECT_TRUE(table_.isOpen(1));
    EXPECT_EQ(Snapshot("."), kEmptyJunkFile);
    table_.close(1);
    EXPECT_FALSE(table_.isOpen(1));
    EXPECT_EQ(Snapshot("."), kEmptyJunkFile);
}

// Opening does not truncate. The old bytes go at the close, even when nothing was printed; an
// empty print leaves just a line end, the same two bytes as before.
TEST_F(ChannelTest, ExistingFileKeepsItsBytesUntilTheClose) {
    for (bool print : {false, true}) {
        SCOPED_TRACE(print ? "with an empty line" : "without writing");
        WriteFile("JUNK.FIL", kOldContents);
        table_.open("JUNK.FIL"sv, 1);
        EXPECT_EQ(ReadFile("JUNK.FIL"), kOldContents);
        if (print) table_.print(1, ""sv);
        EXPECT_EQ(ReadFile("JUNK.FIL"), kOldContents);
        table_.close(1);
        EXPECT_EQ(ReadFile("JUNK.FIL"), print ? "\r\n" : "");
    }
}

// Anything else is someone's file: refused before it is opened for writing, and kept.
TEST_F(ChannelTest, SomeonesFileIsRefusedAndKept) {
    // The last row is the near miss: one carriage return is half of the contents that are allowed,
    // and is still refused.
    for (const std::string& held :
         {std::string("16 bytes of note"), Letters(1000), std::string("\r")}) {
        SCOPED_TRACE(held.size());
        WriteFile("JUNK.FIL", held);
        EXPECT_EQ(FailureOf([&] { table_.open("JUNK.FIL"sv, 1); }), 75);
        EXPECT_FALSE(table_.isOpen(1));
        EXPECT_EQ(ReadFile("JUNK.FIL"), held);
    }
}

TEST_F(ChannelTest, FullBufferIsWrittenOutBeforeTheNextByteGoesIn) {
    struct Case {
        std::size_t length;
        bool flushedBeforeClose;  // the text and line end need more than the 512-byte buffer
    };
    // The line end adds two bytes: 510 letters make 512, which just fit, and nothing is written
    // before the close. 511 make 513, so the buffer goes out when the line feed comes, and the
    // file then ends in a lone carriage return.
    for (Case c : {Case{510, false}, Case{511, true}, Case{600, true}}) {
        SCOPED_TRACE(c.length);
        std::string text = Letters(c.length);
        WriteFile("JUNK.FIL", kOldContents);
        table_.open("JUNK.FIL"sv, 1);
        table_.print(1, Text(text));
        std::string firstBlock = (text + "\r\n").substr(0, kChannelBufferSize);
        EXPECT_EQ(ReadFile("JUNK.FIL"), c.flushedBeforeClose ? firstBlock : kOldContents);
        table_.close(1);
        EXPECT_EQ(ReadFile("JUNK.FIL"), text + "\r\n");
    }
}

TEST_F(ChannelTest, LinesFollowEachOtherInTheFile) {
    table_.open("JUNK.FIL"sv, 1);
    table_.print(1, "A"sv);
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // The bytes must reach the file untranslated.
    table_.print(1, Text(std::string_view("\x1b\xff\0", 3)));
    table_.close(1);
    EXPECT_EQ(ReadFile("JUNK.FIL"), std::string("A\r\n\x1b\xff\0\r\n", 8));
}

TEST_F(ChannelTest, NameInAnyCaseNamesTheSameFile) {
    table_.open("junk.fil"sv, 1);
    EXPECT_EQ(FailureOf([&] { table_.open("JUNK.FIL"sv, 2); }), 55);
    // Letter case and the c: prefix are both dropped before names are compared. The file on disk
    // gets the upper-case name, as the snapshot below shows.
    EXPECT_EQ(FailureOf([&] { table_.open("c:Junk.Fil"sv, 3); }), 55);
    EXPECT_FALSE(table_.isOpen(2));
    EXPECT_FALSE(table_.isOpen(3));
    table_.close(1);
    EXPECT_EQ(Snapshot("."), kEmptyJunkFile);
}

TEST_F(ChannelTest, AFileStaysRefusedToOtherChannelsWhileItsChannelIsOpen) {
    table_.open("JUNK.FIL"sv, 1);
    table_.close(1);
    // The file now belongs to 255. Had the table kept channel 1 as its holder, the next open would
    // not be refused as it should.
    table_.open("JUNK.FIL"sv, 255);  // the last number, once no channel was open any more
    EXPECT_EQ(FailureOf([&] { table_.open("JUNK.FIL"sv, 1); }), 55);
    table_.open("OTHER.FIL"sv, 2);
    // Closing one channel frees its own file only: JUNK.FIL can be opened again, while OTHER.FIL
    // stays refused until closeAll.
    table_.close(255);
    table_.open("JUNK.FIL"sv, 1);  // free again once its channel is closed
    EXPECT_EQ(FailureOf([&] { table_.open("OTHER.FIL"sv, 3); }), 55);
    table_.closeAll();
    table_.open("OTHER.FIL"sv, 3);
    table_.close(3);
}

TEST_F(ChannelTest, OpenChannelCannotBeOpenedAgain) {
    table_.open("JUNK.FIL"sv, 1);
    // The refusal comes before the new name is touched, so OTHER.FIL is not created and channel 1
    // goes on writing to JUNK.FIL.
    EXPECT_EQ(FailureOf([&] { table_.open("OTHER.FIL"sv, 1); }), 55);
    EXPECT_FALSE(fs::exists("OTHER.FIL"));
    table_.print(1, "X"sv);
    table_.close(1);
    EXPECT_EQ(ReadFile("JUNK.FIL"), "X\r\n");
}

TEST_F(ChannelTest, ClosedChannelIsIgnoredByCloseAndRefusedByPrint) {
    // 1 and 255 are valid numbers that are not open; 0, 256 and -1 lie outside the range. Both
    // kinds are treated alike.
    for (int channel : {1, 0, 255, 256, -1}) {
        EXPECT_EQ(FailureOf([&] { table_.close(channel); }), 0) << channel;
        EXPECT_EQ(FailureOf([&] { table_.print(channel, ""sv); }), 52) << channel;
    }
    table_.open("JUNK.FIL"sv, 1);
    table_.close(1);
    EXPECT_EQ(FailureOf([&] { table_.print(1, ""sv); }), 52);
    EXPECT_EQ(ReadFile("JUNK.FIL"), "");
}

TEST_F(ChannelTest, RefusedNamesAndNumbersTouchNothing) {
    struct Case {
        std::string name;
        int channel;
        int failure;
    };
    // Rows with two faults fix the order of the checks: a bad name (64) comes before a bad number
    // (52), and that before a device (68). An empty name is the exception among names and gives
    // 52.
    std::vector<Case> cases = {
        {"", 1, 52},
        {"JUNK.FIL", 0, 52},
        {"JUNK.FIL", 256, 52},
        {"JUNK.FIL", -1, 52},
        {"KYBD:", 1, 68},
        {"scrn:", 1, 68},
        {"LPT1:JUNK.FIL", 1, 68},
        {"KYBD:", 0, 52},  // the number is checked before the device
        {"D:JUNK.FIL", 1, 68},
        {"JUNK*.FIL", 0, 64},  // the name is checked before the number
        {"JUNK?.FIL", 1, 64},
        {"JU\x01NK.FIL", 1, 64},
        {std::string("JUNK\0.FIL", 9), 1, 64},
        {"JUNK.F.IL", 1, 64},
        {".JUNK", 1, 64},
        {"..", 1, 64},
        {"C:", 1, 64},
        {"SUB/JUNK.FIL", 1, 64},
        {"SUB\\JUNK.FIL", 1, 64},
        {"../JUNK.FIL", 1, 64},
        {"/tmp/JUNK.FIL", 1, 64},
        {"C:\\JUNK.FIL", 1, 64},
        {"C:/JUNK.FIL", 1, 64},
        {std::string(PATH_MAX, 'A'), 1, 64},
        {".", 1, 75},  // the current directory itself: a directory
    };
    for (char c : std::string("\"+,:;<=>[]|"))
        cases.push_back({std::string("JU") + c + "NK", 1, 64});

    // SUB exists, so the rows that name a file in it are refused for the form of the name and not
    // for a missing directory.
    fs::create_directory("SUB");
    // The snapshot starts above the work directory, so a file made through "../JUNK.FIL" would
    // show up.
    const std::string before = Snapshot(root_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        EXPECT_EQ(FailureOf([&] { table_.open(Text(c.name), c.channel); }), c.failure);
        EXPECT_FALSE(table_.isOpen(c.channel));
        EXPECT_EQ(Snapshot(root_), before);
    }
}

TEST_F(ChannelTest, DrivePrefixOfTheOneDriveIsIgnored) {
    table_.open("c:junk.fil"sv, 1);
    table_.close(1);
    EXPECT_EQ(Snapshot("."), kEmptyJunkFile);
}

TEST_F(ChannelTest, NameThatIsNotARegularFileIsRefusedAndUntouched) {
    struct Case {
        const char* what;
        std::function<bool()> setUp;  // false: this system cannot make it
    };
    // The link's target holds contents that a regular JUNK.FIL may have, so it is the link that is
    // refused. The fifo has no reader: a plain open for writing would wait for one and hang the
    // test. Making a device usually needs root, so that case often cannot run.
    const Case cases[] = {
        {"link to a file",
         [] {
             WriteFile("TARGET", kOldContents);
             return ::symlink("TARGET", "JUNK.FIL") == 0;
         }},
        {"dangling link", [] { return ::symlink("MISSING", "JUNK.FIL") == 0; }},
        {"link to a directory",
         [] { return fs::create_directory("DIR") && ::symlink("DIR", "JUNK.FIL") == 0; }},
        {"directory", [] { return fs::create_directory("JUNK.FIL"); }},
        {"fifo", [] { return ::mkfifo("JUNK.FIL", 0666) == 0; }},
        {"device", [] { return ::mknod("JUNK.FIL", S_IFCHR | 0666, makedev(1, 3)) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearWorkDirectory();
        if (!c.setUp()) {
            test_support::CaseCannotRun(std::string("cannot make a ") + c.what + " here");
            continue;
        }
        const std::string before = Snapshot(root_);
        EXPECT_EQ(FailureOf([&] { table_.open("JUNK.FIL"sv, 1); }), 75);
        EXPECT_FALSE(table_.isOpen(1));
        EXPECT_EQ(Snapshot(root_), before);
    }
}

TEST_F(ChannelTest, FileWithoutWriteBitsIsRefusedAndUntouched) {
    // Root may open such files for writing in spite of their mode, so the refusal must come from
    // the permission bits and not from a failed open if the test is to pass there too.
    for (mode_t mode : {0444, 0400, 0555}) {
        SCOPED_TRACE(mode);
        WriteFile("JUNK.FIL", kOldContents);
        ASSERT_EQ(::chmod("JUNK.FIL", mode), 0);
        const std::string before = Snapshot(root_);
        EXPECT_EQ(FailureOf([&] { table_.open("JUNK.FIL"sv, 1); }), 75);
        EXPECT_EQ(Snapshot(root_), before);
        // Without this, WriteFile could not open the read-only file in the next round; removing it
        // needs write permission on the directory only.
        fs::remove("JUNK.FIL");
    }
}

// Leaves at most a few descriptors free for the test's lifetime, then takes all of them.
class DescriptorsTaken {
  public:
    DescriptorsTaken() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        // The lower limit keeps the loop below short. Only the soft limit changes, so the
        // destructor can raise it again without privileges.
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, OpenDescriptors() + 8);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
    }
    ~DescriptorsTaken() {
        for (int fd : taken_) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

  private:
    rlimit saved_{};
    std::vector<int> taken_;
};

TEST_F(ChannelTest, NoFreeDescriptorIs67) {
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "file present" : "file absent");
        if (present) WriteFile("JUNK.FIL", kOldContents);
        const std::string before = Snapshot(root_);
        {
            // The inner block gives the descriptors back before the snapshot below, which needs
            // some to list directories and read files.
            DescriptorsTaken all;
            EXPECT_EQ(FailureOf([&] { table_.open("JUNK.FIL"sv, 1); }), 67);
        }
        EXPECT_FALSE(table_.isOpen(1));
        EXPECT_EQ(Snapshot(root_), before);
    }
}

TEST_F(ChannelTest, RemovedCurrentDirectoryIs68) {
    fs::create_directory("GONE");
    fs::current_path("GONE");
    // The process stays in the removed directory, where no file can be created any more.
    fs::remove("../GONE");
    EXPECT_EQ(FailureOf([&] { table_.open("JUNK.FIL"sv, 1); }), 68);
    EXPECT_FALSE(table_.isOpen(1));
    fs::current_path(root_ / "work");
    EXPECT_EQ(Snapshot(root_), "work d 755\n");
}

// Limits the size of any file this process writes; a write beyond the limit comes back short,
// or fails with EFBIG, as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // A write beyond the limit also raises SIGXFSZ, which by default ends the process. It is
        // ignored before the limit is lowered, so that the write returns an error instead.
        savedSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, savedSignal_);
    }

  private:
    rlimit saved_{};
    sighandler_t savedSignal_;
};

// A write that fails, or goes in only in part, leaves no part of a line behind: the file is
// emptied again before the failure is raised.
TEST_F(ChannelTest, FullDiskIs61FreesTheChannelAndEmptiesTheFile) {
    struct Case {
        rlim_t room;
        std::size_t length;  // of the text printed
        bool failsInPrint;   // else in Close
    };
    // With no room the two bytes of the line end fail at the close. With room for 1 the carriage
    // return goes in and must be taken out again. 600 letters overflow the buffer, so print
    // already writes 512 bytes, of which 100 fit.
    for (Case c : {Case{0, 0, false}, Case{1, 0, false}, Case{100, 600, true}}) {
        SCOPED_TRACE(c.room);
        WriteFile("JUNK.FIL", kOldContents);
        const std::string text = Letters(c.length);
        table_.open("JUNK.FIL"sv, 1);
        {
            FileSizeLimit limit(c.room);
            int inPrint = FailureOf([&] { table_.print(1, Text(text)); });
            // After a failed print the channel is already free, so this close finds nothing to do
            // and raises no second error.
            int inClose = FailureOf([&] { table_.close(1); });
            EXPECT_EQ(inPrint, c.failsInPrint ? 61 : 0);
            EXPECT_EQ(inClose, c.failsInPrint ? 0 : 61);
        }
        EXPECT_FALSE(table_.isOpen(1));
        EXPECT_EQ(ReadFile("JUNK.FIL"), "");
    }
}

TEST_F(ChannelTest, CloseAllClosesEveryChannelWithItsBytes) {
    const std::pair<int, const char*> channels[] = {{1, "A.TXT"}, {3, "B.TXT"}, {255, "C.TXT"}};
    for (auto [channel, name] : channels) {
        table_.open(Text(name), channel);
        // Each file gets its own name as text, so bytes sent to the wrong channel would show. They
        // are few enough to stay buffered until closeAll.
        table_.print(channel, Text(name));
    }
    table_.closeAll();
    for (auto [channel, name] : channels) {
        EXPECT_FALSE(table_.isOpen(channel));
        EXPECT_EQ(ReadFile(name), std::string(name) + "\r\n");
    }
}

// The steps of the fake format, through the program's own services (the channels of the
// console): each writing step leaves one line end, each other step an empty file, and the last
// step does not write.
TEST_F(ChannelTest, FormatStepsLeaveOneLineEndOrNothing) {
    FakeConsole fake(80, 25, &support::EditionFiles());
    WriteFile("JUNK.FIL", kOldContents);
    // Steps 4 and 8 write. Steps 5 and 9 then find a line end and must empty the file, and step 1
    // does the same with the old contents.
    for (int value = 1; value <= 9; ++value) {
        SCOPED_TRACE(value);
        OpenForOutput("JUNK.FIL"sv, 1);
        EXPECT_TRUE(ChannelOpen(1));
        if (value % 4 == 0) PrintToChannel(1, ""sv);
        CloseChannel(1);
        EXPECT_FALSE(ChannelOpen(1));
        EXPECT_EQ(ReadFile("JUNK.FIL"), value % 4 == 0 ? "\r\n" : "");
        // The count in SetUp was taken before the fake console was made, so this also requires
        // that the console holds no descriptor of its own.
        EXPECT_EQ(OpenDescriptors(), descriptors_);
    }
    EXPECT_EQ(Snapshot("."), kEmptyJunkFile);
}

TEST_F(ChannelTest, ServicesNoteTheirCallSiteEvenWhenTheyFail) {
    FakeConsole fake(80, 25, &support::EditionFiles());
    const struct {
        std::function<void()> call;
        Service service;
    } calls[] = {
        {[] { OpenForOutput(""sv, 1); }, Service::OpenForOutput},
        {[] { PrintToChannel(1, ""sv); }, Service::PrintToChannel},
        {[] { CloseChannel(1); }, Service::CloseChannel},
        {[] { CloseAllChannels(); }, Service::CloseAllChannels},
    };
    for (const auto& [call, service] : calls) {
        // Clears the note of the call before, so that a service which notes nothing is found out.
        NoteCallSite(Service::None, {});
        // The number is dropped on purpose: the first two calls fail and the closes do not, but
        // the note must be there either way.
        FailureOf(call);
        EXPECT_EQ(LastCallSite().service, service);
        EXPECT_GT(LastCallSite().site.line, 0);
    }
}

}  // namespace
}  // namespace console
