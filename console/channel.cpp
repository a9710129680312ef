#include "console/channel.h"

#include <cerrno>
#include <climits>
#include <new>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/failure.h"
#include "console/files.h"
#include "console/messages.h"
#include "pc/control_codes.h"

namespace console {
namespace {

// Names that stand for a device when a colon follows them.
constexpr std::string_view kDeviceWords[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                             "LPT1", "LPT2", "LPT3", "PIPE"};
// Characters that no file name may hold. Slash and backslash are among them: a name always
// names a file in the current directory, never a path to somewhere else.
constexpr std::string_view kForbiddenCharacters = "*?\"+,:;<=>[]|/\\";
// The one drive there is; its prefix is taken off the name.
constexpr char kDrive = 'C';

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperName(std::string_view name) {
    std::string folded;
    for (char c : name) folded.push_back(Upper(c));
    return folded;
}

bool IsDeviceName(std::string_view name) {
    if (name.size() < 5 || name[4] != ':') return false;
    std::string word = UpperName(name.substr(0, 4));
    for (std::string_view device : kDeviceWords)
        if (word == device) return true;
    return false;
}

bool HasDrivePrefix(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' && Upper(name[0]) >= 'A' && Upper(name[0]) <= 'Z';
}

// A name without a drive: no control or forbidden character, at most one dot, and no leading
// dot except "." itself (the directory, which the open then refuses).
bool IsPlainFileName(std::string_view name) {
    if (name.empty()) return false;
    int dots = 0;
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 32) return false;
        if (kForbiddenCharacters.find(c) != std::string_view::npos) return false;
        if (c == '.') ++dots;
    }
    if (dots > 1) return false;
    return name[0] != '.' || name == ".";
}

// The file name that `name` gives, in upper case and without its drive prefix.
std::string FileNameOf(std::string_view name) {
    if (HasDrivePrefix(name)) {
        if (Upper(name[0]) != kDrive) RuntimeError(kDeviceUnavailable);
        name.remove_prefix(2);
    }
    if (!IsPlainFileName(name)) RuntimeError(kBadFileName);
    return UpperName(name);
}

// The current directory, "/" and the file name.
std::string FullPath(Files& files, const std::string& fileName) {
    DirectoryResult directory = files.currentDirectory();
    if (directory.error == ERANGE) RuntimeError(kBadFileName);
    if (directory.error != 0) RuntimeError(kDeviceUnavailable);
    std::string path = std::move(directory.path);
    if (path.empty() || path.back() != '/') path.push_back('/');
    path += fileName;
    if (path.size() >= PATH_MAX) RuntimeError(kBadFileName);
    return path;
}

// Opens the file for writing, creating it first when it is absent. The calls go by the name
// relative to the current directory, so that a directory renamed above it between getcwd and
// the open cannot lead them anywhere else.
int OpenOrCreate(Files& files, const std::string& fileName) {
    OpenResult opened = files.openForWriting(fileName.c_str());
    if (opened.error == ENOENT) {
        // EEXIST: the file appeared in between; the open that follows checks it like any other.
        int created = files.createExclusive(fileName.c_str());
        if (created != 0 && created != EEXIST)
            RuntimeError(files.failureOf(created, FileStage::Open));
        opened = files.openForWriting(fileName.c_str());
    }
    if (opened.error != 0) RuntimeError(files.failureOf(opened.error, FileStage::Open));
    return opened.fd;
}

}  // namespace

struct ChannelTable::Channel {
    int fd = -1;
    std::string path;
    std::array<std::uint8_t, kChannelBufferSize> buffer{};
    std::size_t count = 0;
    bool emptyOnFirstFlush = true;  // the file still holds what it held before the open
};

ChannelTable::ChannelTable(Files& files) : files_(files) {}

ChannelTable::~ChannelTable() {
    for (std::unique_ptr<Channel>& open : channels_)
        if (open) files_.close(open->fd);
}

// The checks run in this order: the name and its full path, the number, the channel already
// open, the device, the path held by another channel; only then is the file system touched.
void ChannelTable::open(const Text& name, int channel) {
    try {
        std::string_view given = name.view();
        if (given.empty()) RuntimeError(kBadFileNameOrNumber);
        bool device = IsDeviceName(given);
        std::string fileName = device ? std::string() : FileNameOf(given);
        std::string path = device ? std::string() : FullPath(files_, fileName);

        if (channel < 1 || channel > kChannelCount) RuntimeError(kBadFileNameOrNumber);
        if (channels_[channel]) RuntimeError(kFileAlreadyOpen);
        if (device) RuntimeError(kDeviceUnavailable);
        // With no channel open (every step of the format) there is no one to look through.
        if (openCount_ > 0)
            for (const std::unique_ptr<Channel>& open : channels_)
                if (open && open->path == path) RuntimeError(kFileAlreadyOpen);

        auto record = std::make_unique<Channel>();
        record->path = std::move(path);
        record->fd = OpenOrCreate(files_, fileName);
        channels_[channel] = std::move(record);
        ++openCount_;
    } catch (const std::bad_alloc&) {
        RuntimeError(kOutOfMemory);
    }
}

void ChannelTable::print(int channel, const Text& text) {
    if (!isOpen(channel)) RuntimeError(kBadFileNameOrNumber);
    Channel& open = *channels_[channel];
    for (std::size_t i = 0; i < text.size(); ++i) put(open, channel, text[i]);
    put(open, channel, pc::code::kCarriageReturn);
    put(open, channel, pc::code::kLineFeed);
}

void ChannelTable::put(Channel& open, int channel, std::uint8_t byte) {
    if (open.count == kChannelBufferSize) flush(open, channel);
    open.buffer[open.count++] = byte;
}

// A full disk closes the channel before the error is raised; any other failure leaves it open
// with its bytes, for the close to try again.
void ChannelTable::flush(Channel& open, int channel) {
    int failure = writeOut(open);
    if (failure == 0) return;
    if (failure == kDiskFull) release(channel);
    RuntimeError(failure);
}

// The channel is closed and free before any failure is raised.
void ChannelTable::close(int channel) {
    if (!isOpen(channel)) return;
    Channel& open = *channels_[channel];
    int failure = writeOut(open);
    if (failure == 0) failure = files_.failureOf(files_.sync(open.fd), FileStage::Write);
    int closeError = release(channel);
    if (failure == 0) failure = files_.failureOf(closeError, FileStage::Write);
    if (failure != 0) RuntimeError(failure);
}

void ChannelTable::closeAll() {
    for (int channel = 1; channel <= kChannelCount; ++channel) close(channel);
}

bool ChannelTable::isOpen(int channel) const {
    return channel >= 1 && channel <= kChannelCount && channels_[channel] != nullptr;
}

// Empties the file at the first flush, then writes the buffer in one write. Gives back 0 or the
// run-time error of the failure; a short write is "Disk full".
int ChannelTable::writeOut(Channel& open) {
    int failure = tryWriteOut(open);
    // Part of a line end, or of any text, is worse than none: after a failed or short write the
    // file is emptied again before the failure is reported.
    if (failure != 0 && !open.emptyOnFirstFlush) files_.empty(open.fd);
    return failure;
}

// The flag goes only once the cut has worked, so that no later flush writes over the old bytes
// uncut.
int ChannelTable::tryWriteOut(Channel& open) {
    if (open.emptyOnFirstFlush) {
        if (int error = files_.cutAtCurrentPosition(open.fd))
            return files_.failureOf(error, FileStage::Write);
        open.emptyOnFirstFlush = false;
    }
    if (open.count == 0) return 0;
    WriteResult written = files_.writeOnce(open.fd, open.buffer.data(), open.count);
    if (written.error != 0) return files_.failureOf(written.error, FileStage::Write);
    if (written.count < open.count) return kDiskFull;
    open.count = 0;
    return 0;
}

// Closes the file and frees the number; gives back the errno of the close.
int ChannelTable::release(int channel) {
    std::unique_ptr<Channel> open = std::move(channels_[channel]);
    --openCount_;
    return files_.close(open->fd);
}

namespace {

// The program's channels are its console's.
ChannelTable& ProgramChannels() {
    return TheConsole().channels;
}

}  // namespace

void OpenForOutput(const Text& name, int channel, CallSite site) {
    NoteCallSite(Service::OpenForOutput, site);
    ProgramChannels().open(name, channel);
}

void PrintToChannel(int channel, const Text& text, CallSite site) {
    NoteCallSite(Service::PrintToChannel, site);
    ProgramChannels().print(channel, text);
}

void CloseChannel(int channel, CallSite site) {
    NoteCallSite(Service::CloseChannel, site);
    ProgramChannels().close(channel);
}

void CloseAllChannels(CallSite site) {
    NoteCallSite(Service::CloseAllChannels, site);
    ProgramChannels().closeAll();
}

bool ChannelOpen(int channel) {
    return ProgramChannels().isOpen(channel);
}

}  // namespace console
