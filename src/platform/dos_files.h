// DOS file services on POSIX: text-mode streams, the case-blind directory
// search, and the critical-error vector that file operations call on device
// errors.
//
// Only regular files are read or written: a FIFO, a device, a socket or a
// directory is refused before it is opened, and files are opened without
// waiting, so nothing can block a read or feed it endless data.
//
// A stream opened for writing keeps its text until it is closed; the close
// then saves it in one go. Where the directory takes a new file and the old
// file has a single name and an owner and group the new file can be given,
// the text goes to a new file beside it (unnamed until complete where the
// file system allows), flushed to the disk and renamed over the old one: a
// failed or interrupted save leaves the old file whole. Otherwise the file is
// rewritten in place: its new length is reserved first, so that a full disk
// fails before the old content is touched, and a write that fails later puts
// the old bytes back. Either way owner, group and mode stay, a symbolic link
// keeps pointing where it did (a dangling one gets its target created) and
// hard links keep naming the saved file. Temporary files that a killed save
// left behind are removed by the next save of the same file.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace dos {

struct File;

inline constexpr int kEof = -1;

// errno of an open refused because the path names a FIFO, a device or a
// socket (a directory gives EISDIR).
inline constexpr int kNotRegularFile = 0x10000;

// Opens `path` in text mode, "r" to read or "w" to write. Returns null with
// errno set when the file cannot be opened: it is missing (for "r"), it is
// not a regular file, it is not writable (for "w"), or a new file cannot be
// created in its directory (for "w").
File* open(const char* path, const char* mode);

// The next byte in text mode: carriage returns are dropped, a Ctrl-Z (26) is
// returned once and ends the file. kEof when no more data (which sets the
// end-of-file state); a read error counts as the end of the file.
int getc(File* f);

// True once a read has found no more data.
bool eof(const File* f);

// Reads nothing more from `f`: the next read finds the end of the file.
void stopReading(File* f);

// Moves to byte `offset` from the start of the file; 0 or -1.
int seek(File* f, long offset);

// Adds `n` bytes to the text the close saves, each line feed as carriage
// return and line feed. 0, or -1 for a stream opened for reading.
int write(File* f, const char* data, std::size_t n);

// Closes the stream. For a stream opened with "w" this saves the text to the
// file. 0, or -1 with errno set (the old file is then as it was, and no
// temporary file is left).
int close(File* f);

// The path the stream was opened with.
const std::string& path(const File* f);

// What went wrong, for errno `err` or kNotRegularFile, in English.
std::string errorText(int err);

// Looks in directory `dir` for a regular file named `name`, the exact name
// first and then without regard to ASCII case. On success stores the name as
// it is on disk in `onDisk`.
bool findFileNoCase(const std::string& dir, const std::string& name, std::string& onDisk);

// Looks in directory `dir` (not empty) for an entry of any kind named `name`,
// the exact name first and then without regard to ASCII case; on success
// stores the name as it is on disk in `onDisk`.
bool findEntryNoCase(const std::string& dir, const std::string& name, std::string& onDisk);

// Looks for regular files named `names` along the directories `dirs` (""
// the current directory): for each name, the first directory that holds it,
// by its exact name or else without regard to ASCII case. A directory is
// read at most once for all the names still wanted there, not at all when
// they exist under their exact names, and a directory met again (under the
// same or another name) is skipped. Returns for each name the index in
// `dirs` of its directory, -1 when none holds it (or the name is empty);
// onDisk[i] is then the name as it is on disk.
std::vector<int> findFilesNoCase(const std::vector<std::string>& dirs,
                                 const std::vector<std::string>& names,
                                 std::vector<std::string>& onDisk);

// ---------------------------------------------------------------------------
// Critical-error vector
// ---------------------------------------------------------------------------

// A handler gets the DOS error code (0 write protected, 1 invalid drive, 2
// not ready, 8 sector not found, ...) and answers 1 retry, 2 abort or 3
// fail (the call then fails as an ordinary error).
using CriticalHandler = int (*)(int errorCode);

CriticalHandler getCriticalVector();
void setCriticalVector(CriticalHandler handler);

// DOS error code of a device-class errno, or -1 for an ordinary failure.
int deviceErrorCode(int err);

// Runs the critical-error protocol for errno `err` after a failed operation:
// false for an ordinary failure (the caller reports it); for a device error
// calls the handler and returns true when it answers retry, false when it
// answers fail, ending the program when it answers abort.
bool retryAfterDeviceError(int err);

// ---------------------------------------------------------------------------
// Fault injection, for tests
// ---------------------------------------------------------------------------

enum class Op { Open, Read, Write, Close, Search, Directory };

// The next `count` operations of kind `op` fail with errno `err`.
void injectFault(Op op, int err, int count = 1);
// Consumes one injected fault of kind `op`: its errno, or 0 when none.
int takeFault(Op op);
void clearFaults();

// Runs `attempt` (true on success, errno set on failure) until it succeeds,
// fails with an ordinary error (false, errno kept), or the user aborts at the
// critical-error box. An injected fault of kind `op` stands for a failure.
template <typename Attempt>
bool withRetry(Op op, Attempt attempt) {
  for (;;) {
    int injected = takeFault(op);
    if (injected == 0 && attempt()) return true;
    int err = injected ? injected : errno;
    if (!retryAfterDeviceError(err)) {
      errno = err;
      return false;
    }
  }
}

}  // namespace dos
