// DOS file services on POSIX: text-mode streams and the saves their close
// makes. The case-blind directory search: search.h; the critical-error
// vector: critical.h; fault injection for tests: faults.h.
//
// Only regular files are read or written: a FIFO, a device, a socket or a
// directory is refused before it is opened, and files are opened without
// waiting, so nothing can block a read or feed it endless data.
//
// A stream opened for writing keeps its text until it is closed; the close
// then saves it in one go. Where the directory takes a new file and the old
// file has a single name, an owner and group the new file can be given and
// extended attributes (its ACL among them) that can be copied, the text goes
// to a new file beside it (unnamed until complete where the file system
// allows) that gets them all, flushed to the disk and renamed over the old
// one: a failed or interrupted save leaves the old file whole. Otherwise the
// file is rewritten in place: its whole old content is read and journalled
// (journal.h) before the first byte changes, and where no journal can be
// made durable (no private state directory, a full disk there) the save
// does not start and says why; any failure after that, or an abort at the
// critical-error box, writes the old text back with its old length, and a
// start after a kill does the same from the journal. Either way owner, group and mode stay, a
// symbolic link keeps pointing where it did (a dangling one gets its target
// created) and hard links keep naming the saved file. Temporary files that a
// killed save left behind are removed by the next save of the same file.
#pragma once

#include <cstddef>
#include <string>

#include "platform/dos/save_result.h"

namespace dos {

struct File;

inline constexpr int kEof = -1;

// Opens `path` in text mode, "r" to read or "w" to write. Returns null when
// the file cannot be opened: it is missing (for "r"), it is not a regular
// file, it is not writable (for "w"), or a new file cannot be created in its
// directory (for "w"); `why`, when given, then says which (errno is set too,
// to EINVAL for what is no regular file).
File* open(const char* path, const char* mode, SaveResult* why = nullptr);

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
// file; unless the result is Saved the old file is as it was, and no
// temporary file is left. A stream that was read closes Saved.
SaveResult close(File* f);

// Undoes the save in progress before an abort at the critical-error box ends
// the program mid-save: removes its named temporary file, or writes the old
// text of a file being rewritten in place back whole.
void abandonSave();

}  // namespace dos
