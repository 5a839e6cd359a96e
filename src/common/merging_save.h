// The save of a configuration file that another program may have saved
// since this run read it: under the file's save lock, the file is looked at
// again, and where it changed, this run's own changes go onto what it holds
// now before anything is written. MO.KEY and MO.CFG each say how their file
// is read, merged and written, and name what they keep.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/file_lock.h"
#include "platform/dos/files.h"

// Tells the user, a box each, of the places `lock` could not lock
// (SaveLock::notice).
void tellLockNotice(const dos::SaveLock& lock);

// The clock in whole seconds, as a read remembers when it looked.
long long nowSeconds();

// Where a configuration file was last read or saved, and what the file was
// just before (and when that was looked at). An empty path: nothing read
// yet, so there is nothing to compare with.
struct ReadStamp {
  std::string path;
  dos::FileStamp stamp;
  long long takenSec = 0;
  bool operator==(const ReadStamp&) const = default;
};

// Loads the configuration file `name` from `found`, where a search of the
// current directory, then PATH (case-blind), found it, or found none (empty):
// `read` reads its values from the stream open on it (one that cannot be
// read ends the program); where there is none, `none` sets the built-in
// values. A file found that has gone since is looked for again, so that the
// next one along PATH, or none, is read as a later search would find it;
// where none was found, one made since in the current directory, where a
// save would make it, is read.
// Gives where it was read, or where a save makes it (`newName` in the
// current directory), with its stamp (none when not found) and the time it
// was taken.
ReadStamp loadConfigFile(const char* name, std::string found, const char* newName,
                         const std::function<void(dos::File*)>& read, const std::function<void()>& none);

// A configuration file as this run last read or saved it, with its values.
template <class Values>
struct FileRead : ReadStamp {
  Values values{};
  bool operator==(const FileRead&) const = default;
};

// How a save of a configuration file came out.
struct SaveOutcome {
  enum class Kind : unsigned char {
    Saved,      // written
    Failed,     // not written: its lock, or the write, failed
    Cancelled,  // not written: another program changed the same thing, and
                // no answer (or no screen to ask) took a side
  };
  Kind kind = Kind::Saved;
  std::vector<std::string> fromTheirs;  // Saved: what another program's save gave, kept
  std::string why;                      // not Saved: what the box said, without its leading blank
  bool saved() const { return kind == Kind::Saved; }
  bool operator==(const SaveOutcome&) const = default;
};

class MergingSave {
 public:
  // How a merge with the file on the disk went.
  enum class Merged {
    Done,      // merged without a question
    Answered,  // questions were asked, without the lock: the file is looked at again
    Cancelled  // a question got ESC, or no screen can ask: nothing is saved
  };

  // Saves the file: written (a beep, and a box naming what came from
  // another program's save), or not, the user told why in a box.
  SaveOutcome run();

 protected:
  // `name` names the file in the messages ("MO.KEY").
  explicit MergingSave(std::string name) : name_(std::move(name)) {}
  ~MergingSave() = default;

  // The path the save writes, looked up again at each try.
  virtual std::string target() = 0;
  // Where the file was read or saved last, and how it was then.
  virtual ReadStamp lastRead() = 0;
  // Reads the file at `path` as the other program left it; true when it
  // could be read and holds something else than the last read. A file gone,
  // or one that cannot be read, is no change to merge.
  virtual bool readTheirs(const std::string& path) = 0;
  // Puts this run's changes since the last read onto what readTheirs found.
  // Lets `lock` go before it asks anything. `kept` gets the items whose
  // values came from the other side.
  virtual Merged mergeTheirs(std::vector<int>& kept, dos::SaveLock& lock) = 0;
  // Remembers what readTheirs found as the last read: `path` as `stamp`
  // showed it at `takenSec`.
  virtual void rememberTheirs(const std::string& path, const dos::FileStamp& stamp, long long takenSec) = 0;
  // Writes this run's values to `path`: how that went.
  virtual dos::SaveResult write(const std::string& path) = 0;
  // One thing both sides changed, that only one side's values can go with:
  // the question the box asks ("... (Y)ours or (T)heirs?"), and the names
  // of what it is about, for the box that tells nothing was saved.
  struct Clash {
    std::string question;
    std::vector<std::string> names;
  };
  // Asks about each of `clashes` in turn, `lock` let go first (nobody waits
  // for it while the user thinks): `answer(i, keepTheirs)` for each Y or T.
  // Cancelled at the first ESC, or at once with no screen to ask, once a box
  // has said what was not saved (and run's outcome says it too); else
  // Answered, or Done with nothing to ask.
  Merged askAbout(const std::vector<Clash>& clashes, dos::SaveLock& lock,
                  const std::function<void(std::size_t, bool)>& answer);
  // Remembers this run's values as the last read, just written to `path`.
  virtual void rememberSaved(const std::string& path, const dos::FileStamp& stamp, long long takenSec) = 0;
  // The names of the items `kept` (sorted, each once), for the box.
  virtual std::vector<std::string> keptNames(const std::vector<int>& kept) = 0;

 private:
  // Shows `message` in the box and gives the outcome of a save it ends.
  SaveOutcome notSaved(SaveOutcome::Kind kind, const std::string& message);

  std::string name_;
  std::string refusal_;  // what askAbout's box said when it cancelled
};

// The save of a file whose values are a `Values` remembered in `read`: the
// file gives how it is read and merged, and what this run holds now.
template <class Values>
class MergingSaveOf : public MergingSave {
 protected:
  MergingSaveOf(std::string name, FileRead<Values>& read) : MergingSave(std::move(name)), read_(read) {}
  ~MergingSaveOf() = default;

  // Reads the values of the file at `path` into `values`; false, with
  // nothing read, where no regular file there can be read.
  virtual bool readValues(const std::string& path, Values& values) = 0;
  // The values this run holds now.
  virtual Values current() = 0;
  // As mergeTheirs, with what the file holds now: `theirs`.
  virtual Merged merge(const Values& theirs, std::vector<int>& kept, dos::SaveLock& lock) = 0;
  // True when the file holding `a` says something else than holding `b`.
  virtual bool differ(const Values& a, const Values& b) { return a != b; }

 private:
  ReadStamp lastRead() final { return read_; }
  bool readTheirs(const std::string& path) final { return readValues(path, theirs_) && differ(theirs_, read_.values); }
  Merged mergeTheirs(std::vector<int>& kept, dos::SaveLock& lock) final { return merge(theirs_, kept, lock); }
  void rememberTheirs(const std::string& path, const dos::FileStamp& stamp, long long takenSec) final {
    read_ = {{path, stamp, takenSec}, theirs_};
  }
  void rememberSaved(const std::string& path, const dos::FileStamp& stamp, long long takenSec) final {
    read_ = {{path, stamp, takenSec}, current()};
  }

  FileRead<Values>& read_;
  Values theirs_{};  // the file as another program left it
};
