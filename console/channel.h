// Output channels: numbered files opened for writing, through which the fake format works on
// its scratch file. Every call goes to the file system; nothing is held open or cached between
// an open and the close that ends it. A failure raises RuntimeError with its number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/call_site.h"
#include "console/files.h"
#include "console/text.h"

namespace console {

inline constexpr int kChannelCount = 255;               // channel numbers are 1 to 255
inline constexpr std::size_t kChannelBufferSize = 512;  // bytes held before they go to the file

// The open channels, on the host's file calls. The program's are its console's (behind the
// free functions below); tests may make their own.
class ChannelTable {
  public:
    explicit ChannelTable(Files& files);
    ChannelTable(const ChannelTable&) = delete;
    ChannelTable& operator=(const ChannelTable&) = delete;
    // Closes the files of channels still open, without writing out their buffers.
    ~ChannelTable();

    // Attaches the file `name` in the current directory to `channel`, creating it empty when
    // it is absent. An existing file keeps its contents until the first flush empties it.
    void open(const Text& name, int channel);
    // Puts the bytes of `text` and the line end 0x0D 0x0A into the channel's buffer, writing
    // the buffer out each time it is full before a byte goes in.
    void print(int channel, const Text& text);
    // Writes out the buffer (emptying the file first if nothing was written yet), makes it
    // durable, closes the file and frees the number. A channel that is not open is ignored.
    void close(int channel);
    // Closes every open channel as close does, lowest number first.
    void closeAll();
    bool isOpen(int channel) const;

  private:
    struct Channel;

    void put(Channel& open, int channel, std::uint8_t byte);
    void flush(Channel& open, int channel);
    int writeOut(Channel& open);
    int tryWriteOut(Channel& open);
    int release(int channel);

    Files& files_;
    std::array<std::unique_ptr<Channel>, kChannelCount + 1> channels_;  // by number; 0 unused
    int openCount_ = 0;                                                 // how many of them are open
};

// The services, on the program's channels. Each notes its call site first.
void OpenForOutput(const Text& name, int channel, CallSite site = CallSite::here());
void PrintToChannel(int channel, const Text& text, CallSite site = CallSite::here());
void CloseChannel(int channel, CallSite site = CallSite::here());
void CloseAllChannels(CallSite site = CallSite::here());  // for the program's exit
bool ChannelOpen(int channel);

}  // namespace console
