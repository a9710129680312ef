#include "hosts/posix/keyboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pc {

// Readable keys in failure messages.
static void PrintTo(const Key& key, std::ostream* os) {
    *os << "{name " << int(key.name) << ", ch " << int(key.ch) << ", fn " << int(key.fn)
        << ", mods " << int(key.mods) << "}";
}

}  // namespace pc

namespace hosts::posix {

namespace {

using namespace std::chrono_literals;

// A keyboard on the raw slave side of a pseudo-terminal; the test types on the master side.
class KeyboardTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        termios mode{};
        ASSERT_EQ(tcgetattr(slave_, &mode), 0);
        cfmakeraw(&mode);
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &mode), 0);
    }
    void TearDown() override {
        if (master_ >= 0) close(master_);
        close(slave_);
    }

    void type(std::string_view bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Waits until the typed bytes have reached the slave side, without reading them.
    void waitUntilArrived() {
        pollfd p{slave_, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 2000), 1);
    }
    // Waits until `count` bytes typed have reached the slave side, then says how many wait there.
    int waitUntilWaiting(int count) {
        int waiting = 0;
        for (int tries = 0; tries < 400; ++tries) {
            if (ioctl(slave_, FIONREAD, &waiting) != 0 || waiting >= count) break;
            std::this_thread::sleep_for(5ms);
        }
        return waiting;
    }
    void hangUp() {
        close(master_);
        master_ = -1;
    }

    int master_ = -1;
    int slave_ = -1;
};

TEST_F(KeyboardTest, ReadsKeysInTheOrderTyped) {
    Keyboard keyboard(slave_);
    type("a\x1b[1;5Cb\x03");
    EXPECT_EQ(keyboard.read(), pc::Key::character('a'));
    EXPECT_EQ(keyboard.read(), pc::Key::named(pc::KeyName::Right, pc::Ctrl));
    EXPECT_EQ(keyboard.read(), pc::Key::character('b'));
    EXPECT_EQ(keyboard.read(), pc::Key::character(3));  // Ctrl+C simply joins the queue
    EXPECT_FALSE(keyboard.keyWaiting());
}

TEST_F(KeyboardTest, KeyWaitingReadsWhatIsThereWithoutBlocking) {
    Keyboard keyboard(slave_);
    EXPECT_FALSE(keyboard.keyWaiting());
    type("xy");
    waitUntilArrived();
    EXPECT_TRUE(keyboard.keyWaiting());
    EXPECT_EQ(keyboard.read(), pc::Key::character('x'));
    EXPECT_TRUE(keyboard.keyWaiting());
    EXPECT_EQ(keyboard.read(), pc::Key::character('y'));
    EXPECT_FALSE(keyboard.keyWaiting());
}

TEST_F(KeyboardTest, LoneEscIsTheEscKeyOnlyAfterTheTimeout) {
    Keyboard keyboard(slave_);
    type("\x1b");
    EXPECT_EQ(keyboard.read(), pc::Key::character(27));  // read() waits out the timeout itself

    type("\x1b");
    waitUntilArrived();
    EXPECT_FALSE(keyboard.keyWaiting());  // could still be the start of a sequence
    std::this_thread::sleep_for(80ms);
    EXPECT_TRUE(keyboard.keyWaiting());
    EXPECT_EQ(keyboard.read(), pc::Key::character(27));

    // After the timeout the ESC is spent: what follows is plain text, not a sequence.
    type("[A");
    EXPECT_EQ(keyboard.read(), pc::Key::character('['));
    EXPECT_EQ(keyboard.read(), pc::Key::character('A'));
}

TEST_F(KeyboardTest, DiscardTypedAheadEmptiesKernelDecoderAndQueue) {
    Keyboard keyboard(slave_);
    type("ab\x1b[1;");
    waitUntilArrived();
    ASSERT_TRUE(keyboard.keyWaiting());  // a and b queued, the start of a sequence decoding
    type("cd");                          // still in the kernel's queue
    waitUntilArrived();
    keyboard.discardTypedAhead();
    EXPECT_FALSE(keyboard.keyWaiting());
    type("A");
    EXPECT_EQ(keyboard.read(), pc::Key::character('A'));
}

// The terminal's answers waiting among the keys are no keys typed ahead: they are handed on,
// and one half received goes on to its end instead of being typed.
TEST_F(KeyboardTest, DiscardTypedAheadKeepsTheTerminalsAnswers) {
    Keyboard keyboard(slave_);
    std::vector<std::string> replies;
    keyboard.setReplyHandler([&](std::string_view reply) { replies.emplace_back(reply); });
    type("ab\x1b]12;rgb:0/0/0\x1b\\cd\x1b]4;1;rgb:");
    waitUntilArrived();
    keyboard.discardTypedAhead();
    EXPECT_FALSE(keyboard.keyWaiting());
    type("1/2/3\x1b\\x");
    EXPECT_EQ(keyboard.read(), pc::Key::character('x'));
    EXPECT_EQ(replies, (std::vector<std::string>{"]12;rgb:0/0/0", "]4;1;rgb:1/2/3"}));
}

TEST_F(KeyboardTest, BreakEmptiesTheQueueOfKeysTypedBeforeIt) {
    Keyboard keyboard(slave_);
    type("ab");
    waitUntilArrived();
    ASSERT_TRUE(keyboard.keyWaiting());
    type(
        "c\x1b\x03"
        "d");
    EXPECT_EQ(keyboard.read(), pc::Key::named(pc::KeyName::Break));
    EXPECT_EQ(keyboard.read(), pc::Key::character('d'));
}

// A paste far larger than the queue is read only as the queue has room: the rest waits in the
// kernel, and every key still comes, in order.
TEST_F(KeyboardTest, ReadsAheadOnlyAsTheQueueHasRoom) {
    constexpr int kTyped = 3000;
    Keyboard keyboard(slave_);
    type(std::string(kTyped - 1, 'a') + "z");
    ASSERT_EQ(waitUntilWaiting(kTyped), kTyped);
    EXPECT_TRUE(keyboard.keyWaiting());
    EXPECT_GE(waitUntilWaiting(kTyped), kTyped - 2 * int(Keyboard::kReadAhead));
    for (int i = 0; i < kTyped - 1; ++i) ASSERT_EQ(keyboard.read(), pc::Key::character('a')) << i;
    EXPECT_EQ(keyboard.read(), pc::Key::character('z'));
    EXPECT_FALSE(keyboard.keyWaiting());
}

// A Ctrl+Break behind more keys than the queue holds still empties the queue of the keys typed
// before it when it is read; the keys after it stay.
TEST_F(KeyboardTest, BreakBehindAFullQueueEmptiesIt) {
    constexpr int kTyped = 2000;
    Keyboard keyboard(slave_);
    type(std::string(kTyped, 'a') + "\x1b\x03" + "d");
    ASSERT_EQ(waitUntilWaiting(kTyped + 3), kTyped + 3);
    int before = 0;
    std::optional<pc::Key> key;
    while ((key = keyboard.read()) == pc::Key::character('a')) ++before;
    EXPECT_EQ(key, pc::Key::named(pc::KeyName::Break));
    EXPECT_LT(before, kTyped);
    EXPECT_EQ(keyboard.read(), pc::Key::character('d'));
}

// A sequence cut at the edge of what was read waits for its rest in the kernel's queue, however
// long the reader takes while the queue is full: the Esc timeout strikes only when no byte waits.
// The first read fills the queue; the second, for the room one key left, ends with the ESC.
TEST_F(KeyboardTest, SequenceCutByAFullQueueIsNotTimedOut) {
    const std::string filler(Keyboard::kReadAhead + 63, 'a');
    Keyboard keyboard(slave_);
    type(filler + "\x1b[1;5C");
    ASSERT_EQ(waitUntilWaiting(int(filler.size() + 6)), int(filler.size() + 6));
    for (std::size_t i = 0; i < filler.size(); ++i) {
        ASSERT_EQ(keyboard.read(), pc::Key::character('a')) << i;
        if (i == 1) std::this_thread::sleep_for(80ms);  // longer than the Esc wait
    }
    EXPECT_EQ(keyboard.read(), pc::Key::named(pc::KeyName::Right, pc::Ctrl));
    EXPECT_FALSE(keyboard.keyWaiting());
}

TEST_F(KeyboardTest, HangUpGivesNothingEveryTime) {
    Keyboard keyboard(slave_);
    hangUp();
    EXPECT_EQ(keyboard.read(), std::nullopt);
    EXPECT_EQ(keyboard.read(), std::nullopt);
    EXPECT_FALSE(keyboard.keyWaiting());
}

TEST_F(KeyboardTest, HangUpWhileEscWaitsGivesNothing) {
    Keyboard keyboard(slave_);
    type("\x1b");
    waitUntilArrived();
    EXPECT_FALSE(keyboard.keyWaiting());
    hangUp();
    EXPECT_EQ(keyboard.read(), std::nullopt);
}

TEST(KeyboardPipeTest, EndOfInputComesAfterTheKeysBeforeIt) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "q\x1b[B", 4), 4);
    close(fds[1]);
    Keyboard keyboard(fds[0]);
    EXPECT_EQ(keyboard.read(), pc::Key::character('q'));
    EXPECT_EQ(keyboard.read(), pc::Key::named(pc::KeyName::Down));
    EXPECT_EQ(keyboard.read(), std::nullopt);
    close(fds[0]);
}

// A signal that interrupts the wait reaches the interrupt handler, and the wait goes on to the
// next key.
TEST_F(KeyboardTest, InterruptedWaitCallsTheHandlerAndGoesOn) {
    struct sigaction quiet {};
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);  // no SA_RESTART: poll returns EINTR
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGUSR1, &quiet, &old), 0);

    Keyboard keyboard(slave_);
    std::atomic<int> interrupts = 0;
    keyboard.setInterruptHandler([&] { ++interrupts; });
    const pthread_t reader = pthread_self();
    std::thread signaller([&] {
        // The signal must land while read() waits; send it until it has.
        for (int tries = 0; interrupts == 0 && tries < 400; ++tries) {
            pthread_kill(reader, SIGUSR1);
            std::this_thread::sleep_for(5ms);
        }
        type("z");
    });
    EXPECT_EQ(keyboard.read(), pc::Key::character('z'));
    signaller.join();
    EXPECT_GE(interrupts, 1);
    sigaction(SIGUSR1, &old, nullptr);
}

}  // namespace
}  // namespace hosts::posix
