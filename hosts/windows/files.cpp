// The scratch file's calls on Windows (hosts/windows/files.h): the file is opened by name in the
// current directory, never through a reparse point (a symbolic link, junction or mount point
// is refused, not followed), and only when it is a regular disk file with one name, without
// the read-only attribute, holding no more than what a format step leaves. Handles stand in
// the registry under small numbers, the descriptors of the interface.
#include "hosts/windows/files.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <string>

#include "hosts/windows/file_errors.h"

namespace hosts::windows {
namespace {

using console::DirectoryResult;
using console::OpenResult;
using console::WriteResult;

constexpr std::size_t kTrackedFiles = 256;
static_assert(std::atomic<HANDLE>::is_always_lock_free);
constinit std::array<std::atomic<HANDLE>, kTrackedFiles> openFiles{};

// What a format step leaves in the file: nothing, or one line end.
constexpr char kStepLeaves[] = "\r\n";
constexpr DWORD kStepLeavesSize = 2;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int LastErrno() {
    return ErrnoOf(GetLastError());
}

std::wstring Wide(const char* text) {
    int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    wide.pop_back();  // the terminator
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), size, nullptr, nullptr);
    text.pop_back();
    return text;
}

OpenResult Tracked(HANDLE handle) {
    for (std::size_t slot = 0; slot < kTrackedFiles; ++slot) {
        HANDLE empty = nullptr;
        if (openFiles[slot].compare_exchange_strong(empty, handle))
            return {static_cast<int>(slot), 0};
    }
    CloseHandle(handle);
    return {-1, EMFILE};
}

HANDLE HandleOf(int fd) {
    if (fd < 0 || static_cast<std::size_t>(fd) >= kTrackedFiles) return INVALID_HANDLE_VALUE;
    HANDLE handle = openFiles[static_cast<std::size_t>(fd)].load();
    return handle ? handle : INVALID_HANDLE_VALUE;
}

// Opens `path` itself, never what a reparse point stands for, without waiting for anything.
HANDLE OpenItself(const std::wstring& path, DWORD access) {
    return CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Why the open file may not be written, or 0 when it may: not a disk file, a reparse point,
// a directory, read-only, or a file with a second name (a hard link: writing through ours
// would empty theirs).
int WriteRefusal(HANDLE handle, BY_HANDLE_FILE_INFORMATION& file) {
    if (GetFileType(handle) != FILE_TYPE_DISK) return ENXIO;
    if (!GetFileInformationByHandle(handle, &file)) return LastErrno();
    if (file.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return ELOOP;
    if (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    if (file.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return EACCES;
    if (file.nNumberOfLinks > 1) return EMLINK;
    return 0;
}

// A file that holds anything but what a format step leaves is someone's file.
int ContentsRefusal(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& file) {
    if (file.nFileSizeHigh != 0) return ENOTEMPTY;
    if (file.nFileSizeLow == 0) return 0;
    if (file.nFileSizeLow != kStepLeavesSize) return ENOTEMPTY;
    char bytes[kStepLeavesSize] = {};
    DWORD count = 0;
    if (!ReadFile(handle, bytes, kStepLeavesSize, &count, nullptr)) return LastErrno();
    return count == kStepLeavesSize && bytes[0] == kStepLeaves[0] && bytes[1] == kStepLeaves[1]
               ? 0
               : ENOTEMPTY;
}

// The full path of the file or directory that `handle` has open, as the file system names it.
std::wstring FinalPath(HANDLE handle) {
    DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    if (size == 0) return {};
    std::wstring path(size, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, path.data(), size, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= size) return {};
    path.resize(length);
    return path;
}

std::wstring CurrentDirectoryPath() {
    HANDLE directory = CreateFileW(L".", FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (directory == INVALID_HANDLE_VALUE) return {};
    std::wstring path = FinalPath(directory);
    CloseHandle(directory);
    return path;
}

// Whether the open file is `name` in the current directory itself. A reparse point is opened
// as itself, but a file system that has links without reporting them as reparse points (Wine's
// view of a Unix symbolic link) leads the open to the link's target: its path gives it away.
// Where the paths cannot be had the file is refused all the same.
int NamedHereRefusal(HANDLE handle, const std::wstring& name) {
    std::wstring expected = CurrentDirectoryPath();
    std::wstring opened = FinalPath(handle);
    if (expected.empty() || opened.empty()) return ELOOP;
    if (expected.back() != L'\\') expected.push_back(L'\\');
    expected += name;
    return CompareStringOrdinal(expected.c_str(), -1, opened.c_str(), -1, TRUE) == CSTR_EQUAL
               ? 0
               : ELOOP;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// The checks on a handle that reads, the contents among them; then the open for writing, and
// the same checks on the handle that writes, which must be the file that was checked.
OpenResult OpenChecked(const std::wstring& path) {
    HANDLE reader = OpenItself(path, GENERIC_READ);
    if (reader == INVALID_HANDLE_VALUE) return {-1, LastErrno()};
    BY_HANDLE_FILE_INFORMATION checked{};
    int refusal = WriteRefusal(reader, checked);
    if (refusal == 0) refusal = NamedHereRefusal(reader, path);
    if (refusal == 0) refusal = ContentsRefusal(reader, checked);
    if (refusal != 0) {
        CloseHandle(reader);
        return {-1, refusal};
    }
    HANDLE writer = OpenItself(path, GENERIC_WRITE);
    int error = writer == INVALID_HANDLE_VALUE ? LastErrno() : 0;
    CloseHandle(reader);
    if (error != 0) return {-1, error};
    BY_HANDLE_FILE_INFORMATION opened{};
    refusal = WriteRefusal(writer, opened);
    if (refusal == 0 && !SameFile(checked, opened)) refusal = EBUSY;
    if (refusal == 0) refusal = NamedHereRefusal(writer, path);
    if (refusal != 0) {
        CloseHandle(writer);
        return {-1, refusal};
    }
    return Tracked(writer);
}

int ResultOf(BOOL ok) {
    return ok ? 0 : LastErrno();
}

}  // namespace

// A current directory that is gone cannot be told apart here from one that cannot be read:
// both are errors of the call, which the channel reports as the device gone.
DirectoryResult WindowsFiles::currentDirectory() {
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {{}, LastErrno()};
    std::wstring wide(size, L'\0');
    DWORD length = GetCurrentDirectoryW(size, wide.data());
    if (length == 0 || length >= size) return {{}, LastErrno()};
    wide.resize(length);
    return {Narrow(wide), 0};
}

OpenResult WindowsFiles::openForWriting(const char* path) {
    return OpenChecked(Wide(path));
}

// A name that is taken but opens to nothing is a link to nowhere (Wine's view of a dangling
// Unix symbolic link): refused as a link, never created through.
int WindowsFiles::createExclusive(const char* path) {
    const std::wstring wide = Wide(path);
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return ResultOf(CloseHandle(handle));
    const int error = LastErrno();
    if (error != EEXIST) return error;
    HANDLE there = OpenItself(wide, FILE_READ_ATTRIBUTES);
    if (there == INVALID_HANDLE_VALUE) return LastErrno() == ENOENT ? ELOOP : EEXIST;
    CloseHandle(there);
    return EEXIST;
}

int WindowsFiles::cutAtCurrentPosition(int fd) {
    return ResultOf(SetEndOfFile(HandleOf(fd)));
}

int WindowsFiles::empty(int fd) {
    HANDLE handle = HandleOf(fd);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return LastErrno();
    return ResultOf(SetEndOfFile(handle));
}

WriteResult WindowsFiles::writeOnce(int fd, const void* bytes, std::size_t count) {
    DWORD written = 0;
    if (!WriteFile(HandleOf(fd), bytes, static_cast<DWORD>(count), &written, nullptr))
        return {0, LastErrno()};
    return {written, 0};
}

int WindowsFiles::sync(int fd) {
    return ResultOf(FlushFileBuffers(HandleOf(fd)));
}

int WindowsFiles::close(int fd) {
    if (fd < 0 || static_cast<std::size_t>(fd) >= kTrackedFiles) return EBADF;
    HANDLE handle = openFiles[static_cast<std::size_t>(fd)].exchange(nullptr);
    if (!handle) return EBADF;
    return ResultOf(CloseHandle(handle));
}

void CloseOpenFilesFromSignal() {
    for (std::atomic<HANDLE>& slot : openFiles)
        if (HANDLE handle = slot.exchange(nullptr)) CloseHandle(handle);
}

}  // namespace hosts::windows
