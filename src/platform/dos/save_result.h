// How a save came out, and what the user is told of it. Below both the
// saves (files.h) and their rollback journals (journal.h), which each
// answer with one.
#pragma once

#include <cerrno>
#include <string>
#include <utility>

namespace dos {

// How a save came out, or one step of it. Every step of a save answers with
// one; a close gives the last.
struct SaveResult {
  enum class Kind : unsigned char {
    Saved,           // the file holds the new text (a stream that was read: closed)
    RewriteInPlace,  // a step's answer only: no new file can take the old
                     // one's place with all it had, so the file is rewritten
                     // where it is
    Failed,          // a call failed with `error`: the file is as it was
    NotRegularFile,  // the path names a FIFO, a device or a socket
    NoJournal,       // a rewrite in place found no durable place for its
                     // rollback journal (`error` why, `where` the state
                     // directory, empty when there is none; EWOULDBLOCK:
                     // `holder` holds the directory's lock): nothing changed
    NoHome,          // the same, for the home the state directory goes
                     // under (`where`) does not exist
  };
  Kind kind = Kind::Saved;
  int error = 0;
  std::string where;
  std::string holder;

  static SaveResult failed(int err) { return {Kind::Failed, err, {}, {}}; }
  static SaveResult rewriteInPlace() { return {Kind::RewriteInPlace, 0, {}, {}}; }
  static SaveResult notRegularFile() { return {Kind::NotRegularFile, 0, {}, {}}; }
  static SaveResult noJournal(int err, std::string dir) { return {Kind::NoJournal, err, std::move(dir), {}}; }
  static SaveResult noHome(std::string home) { return {Kind::NoHome, ENOENT, std::move(home), {}}; }
  bool saved() const { return kind == Kind::Saved; }
  bool operator==(const SaveResult&) const = default;
};

// What went wrong, for the errno `err`, in English.
std::string errorText(int err);

// Why a save did not happen, in English, as the error box ends it: the
// system's text, "Not a regular file", or what stopped its journal and
// where (`brief`: without the where, for a line too short for it).
std::string describe(const SaveResult& result, bool brief = false);

// Why no journal could be written (`err`, in the state directory `dir`;
// empty: said without the place; `holder` what holds its lock, for
// EWOULDBLOCK), as the end of "Cannot save NAME: ...".
std::string journalProblem(int err, const std::string& dir, const std::string& holder = {});

}  // namespace dos
