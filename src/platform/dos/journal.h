// The rollback journal of a save that rewrites a file in place.
//
// Before the first byte of the file changes, the save writes a journal into
// the user's state directory ($XDG_STATE_HOME/mo-cfg, else
// ~/.local/state/mo-cfg, the home the effective user's own): which file it
// is (path, device, inode, and its birth time and inode generation, which a
// later file on the same inode does not share), the size and change time it
// had, its old text and the new text, each with a checksum; flushes it, and
// holds a lock on it for as long as the save runs. The save marks the
// journal (its modification time) just before each write to the file. The
// journal goes once the new text is flushed.
//
// A journal whose lock can be taken at a start belongs to a save that was
// killed (or whose undo failed). The program then puts the old text back
// only if the file is provably the same file, was last changed by that save
// (no later than its last mark) and holds a mix of the old and the new text;
// a file that is not is never written: the journal is kept aside (*.kept)
// and the user told once.
#pragma once

#include <string>
#include <vector>

#include "platform/dos/save_result.h"

// The file's status as the system gives it (sys/stat.h): named here, not
// read, so that the layers above that include this header do not read the
// system's file headers through it.
struct stat;

namespace dos {

// The journal of the save in progress. Inactive when none was written.
struct Journal {
  std::string path;  // the journal's file; empty when inactive
  int fd = -1;       // the journal, open and locked for as long as the save runs
  long long markedAt = 0;  // when it was last marked (monotonic ns), 0 never
  bool active() const { return !path.empty(); }
  bool operator==(const Journal&) const = default;
};

// Writes and flushes the journal of rewriting `target` (open as `fd`, `st`
// its state, `oldText` its whole content) with `newText` into `journal`.
// Saved, or NoJournal (why, and where) with `journal` inactive.
SaveResult writeJournal(const std::string& target, int fd, const struct stat& st, const std::string& oldText,
                        const std::string& newText, Journal& journal);

// Marks the journal: the save is about to write to its file.
void markJournal(Journal& journal);

// Removes the journal (the save is complete, or its undo is): afterwards
// inactive.
void dropJournal(Journal& journal);

// Lets go of the journal and leaves it for the next start (the undo of its
// save failed): afterwards inactive.
void releaseJournal(Journal& journal);

// Settles the journals that saves which did not finish left behind (those
// whose lock is held are left to their save). Returns one line for each
// thing the user is to hear of: a file put back, a file left alone because
// it changed, went or was replaced since (its old text then stays in the
// journal, renamed *.kept), an undo that failed.
std::vector<std::string> recoverInterruptedSaves();

// Reads the first `size` bytes of `fd` into `text`, checking that there are
// no more. False with errno set (EAGAIN: the file's length changed).
bool readWhole(int fd, off_t size, std::string& text);

// The state directory journals go to: $XDG_STATE_HOME/mo-cfg, else
// $HOME/.local/state/mo-cfg; either only when it is not another user's, else
// under the effective user's home in the password database. Empty when there
// is none.
std::string journalDirectory();

}  // namespace dos
