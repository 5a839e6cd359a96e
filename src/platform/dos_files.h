// DOS file services on POSIX: text-mode streams, the case-blind directory
// search, and the critical-error vector that file operations call on device
// errors.
//
// A stream opened for writing never touches the file it names until it is
// closed: the text goes to a new file beside it, which the close puts in
// place (keeping the old file's permission bits) only when every byte was
// written and flushed to the disk. A failed or interrupted save leaves the
// old file as it was.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace dos {

struct File;

inline constexpr int kEof = -1;

// Opens `path` in text mode, "r" to read or "w" to write. Returns null with
// errno set when the file cannot be opened (for "w": the file exists and is
// not writable, or no file can be created beside it).
File* open(const char* path, const char* mode);

// The next byte in text mode: carriage returns are dropped, a Ctrl-Z (26) is
// returned once and ends the file. kEof when no more data (which sets the
// end-of-file state); a read error counts as the end of the file.
int getc(File* f);

// True once a read has found no more data.
bool eof(const File* f);

// Moves to byte `offset` from the start of the file; 0 or -1.
int seek(File* f, long offset);

// Writes `n` bytes, each line feed as carriage return and line feed. 0, or
// -1 when the bytes could not be written (the stream keeps the error).
int write(File* f, const char* data, std::size_t n);

// Closes the stream. For a stream opened with "w" this puts the new file in
// place. 0, or -1 with errno set to the first error of the stream's life
// (the old file is then untouched and the new one removed).
int close(File* f);

// The path the stream was opened with.
const std::string& path(const File* f);

// Looks in directory `dir` for a regular file named `name`, the exact name
// first and then without regard to ASCII case. On success stores the name as
// it is on disk in `onDisk`.
bool findFileNoCase(const std::string& dir, const std::string& name, std::string& onDisk);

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
// not ready, 8 sector not found, ...) and answers 1 retry or 2 abort.
using CriticalHandler = int (*)(int errorCode);

CriticalHandler getCriticalVector();
void setCriticalVector(CriticalHandler handler);

// DOS error code of a device-class errno, or -1 for an ordinary failure.
int deviceErrorCode(int err);

// Runs the critical-error protocol for errno `err` after a failed operation:
// false for an ordinary failure (the caller reports it); for a device error
// calls the handler and returns true when it answers retry, ending the
// program when it answers abort.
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
