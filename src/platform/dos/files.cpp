#include "platform/dos/files.h"

#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/dos/critical.h"
#include "platform/dos/dos_state.h"
#include "platform/dos/faults.h"
#include "platform/dos/journal.h"
#include "platform/dos/lock_wait.h"
#include "platform/dos/search.h"
#include "platform/dos/process.h"
#include "platform/pc/pc.h"

namespace dos {

struct File {
  int fd = -1;               // reading: the open file
  bool writing = false;
  bool atEof = false;       // a read found no more data
  bool ended = false;        // a Ctrl-Z was returned: nothing more is read
  std::string name;          // the path as given
  std::string target;        // writing: the file the save replaces, links followed
  std::string text;          // writing: what the close puts in the file
  char buffer[4096];
  std::size_t have = 0;
  std::size_t next = 0;
};

namespace {

mode_t currentUmask() {
  mode_t m = umask(0);
  umask(m);
  return m;
}

// The extended attribute that holds a file's POSIX access ACL.
constexpr char kAccessAcl[] = "system.posix_acl_access";

// What a path that exists but holds no regular file comes to.
SaveResult notRegular(mode_t mode) {
  return S_ISDIR(mode) ? SaveResult::failed(EISDIR) : SaveResult::notRegularFile();
}

// The directory part of `path` ("." when it has none) and the name part.
void splitPath(const std::string& path, std::string& dir, std::string& base) {
  auto slash = path.rfind('/');
  bool none = slash == std::string::npos;
  dir = none ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
  base = none ? path : path.substr(slash + 1);
}

// Follows symbolic links from `path` to the name that holds (or, for a
// dangling link, will hold) the file. False with errno set when a link
// cannot be read or the chain loops.
bool followLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    if (hops == 40) {
      errno = ELOOP;
      return false;
    }
    char link[PATH_MAX];
    ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
    if (n < 0) return false;
    link[n] = 0;
    std::string dir, base;
    splitPath(target, dir, base);
    target = link[0] == '/' ? std::string(link) : (dir == "/" ? "" : dir) + "/" + link;
  }
}

// Temporary files are named ".NAME.mo-cfg.PID.XXXXXX" beside the file NAME.
// The saving process holds an flock on its temporary file for as long as the
// name exists, so that a later save can tell the leftovers of a save that
// was killed: the pid in the name only marks whose it was, since a live save
// may run in another pid namespace or on another host sharing the
// directory, and a pid is used again.
std::string tempPrefix(const std::string& dir, const std::string& base) {
  return (dir == "/" ? "" : dir) + "/." + base + ".mo-cfg.";
}

// True when `name` still names the file open as `fd`.
bool holdsName(int fd, const std::string& name) {
  struct stat opened, named;
  return fstat(fd, &opened) == 0 && lstat(name.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// Removes the leftover `full` when it is a regular file of one link, owned by
// this user, that no save holds: its lock can be taken without waiting.
void removeIfStale(const std::string& full) {
  struct stat st;
  if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid()) return;
  // Any mode of opening will do for the lock: the save may have given the
  // file a mode without read permission.
  const int flags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(full.c_str(), O_RDONLY | flags);
  if (fd < 0 && errno == EACCES) fd = ::open(full.c_str(), O_WRONLY | flags);
  if (fd < 0) return;
  struct stat opened;
  if (fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
      flock(fd, LOCK_EX | LOCK_NB) == 0 && holdsName(fd, full))
    unlink(full.c_str());
  ::close(fd);
}

// Removes the temporary files that saves of `base` in `dir` left behind when
// they were killed. Anything else under such a name is not the program's to
// remove.
void removeStaleTemps(const std::string& dir, const std::string& base) {
  std::string prefix = tempPrefix(dir, base);
  std::string start = prefix.substr(prefix.rfind('/') + 1);  // ".NAME.mo-cfg."
  forEachDirectoryEntry(dir.c_str(), [&](const char* name, unsigned char) {
    if (std::strncmp(name, start.c_str(), start.size()) != 0) return true;
    const char* p = name + start.size();
    if (*p < '1' || *p > '9') return true;
    char* after = nullptr;
    std::strtol(p, &after, 10);
    if (*after != '.' || std::strlen(after + 1) != 6) return true;
    removeIfStale(prefix.substr(0, prefix.size() - start.size()) + name);
    return true;
  });
}

// Reads the extended attribute list (`value` null) or the value of `name` of
// the open file `fd` into `out`. False with errno set.
bool readAttribute(int fd, const char* name, std::vector<char>& out) {
  for (;;) {
    ssize_t n = name ? fgetxattr(fd, name, nullptr, 0) : flistxattr(fd, nullptr, 0);
    if (n < 0) return false;
    out.resize(static_cast<std::size_t>(n));
    n = name ? fgetxattr(fd, name, out.data(), out.size()) : flistxattr(fd, out.data(), out.size());
    if (n >= 0) {
      out.resize(static_cast<std::size_t>(n));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: it grew in between
  }
}

// Gives the new file `to` the extended attributes of the old file `target`,
// its POSIX ACL among them, and takes off an ACL the new file got from its
// directory that the old one did not have. False when that cannot be done
// (a file system without them, a name the user may not set).
bool copyAttributes(const std::string& target, int to) {
  int from = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (from < 0) return false;
  std::vector<char> names, value;
  bool ok = readAttribute(from, nullptr, names) || errno == ENOTSUP;
  bool hadAcl = false;
  for (std::size_t at = 0; ok && at < names.size(); at += std::strlen(&names[at]) + 1) {
    const char* name = &names[at];
    hadAcl = hadAcl || std::strcmp(name, kAccessAcl) == 0;
    ok = readAttribute(from, name, value) && fsetxattr(to, name, value.data(), value.size(), 0) == 0;
  }
  ::close(from);
  return ok && (hadAcl || fremovexattr(to, kAccessAcl) == 0 || errno == ENODATA || errno == ENOTSUP);
}

// Writes all of `text` at `offset`; false with errno set. A device error
// goes to the critical-error box unless `asking` is false. Each write is
// marked in `journal` first, when given.
bool writeAllAt(int fd, const std::string& text, off_t offset, bool asking = true,
                Journal* journal = nullptr) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = 0;
    auto attempt = [&] {
      if (journal) markJournal(*journal);
      n = pwrite(fd, text.data() + done, text.size() - done, offset + static_cast<off_t>(done));
      if (n == 0) errno = ENOSPC;
      return n > 0;
    };
    bool ok = asking ? withRetry(Op::Write, attempt) : attempt();
    if (!ok) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Flushes a directory's entries to the disk, as far as the system allows.
void syncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

// Gives the complete unnamed file `fd` the name `name`. False with errno set
// (EEXIST when the name is taken).
bool nameUnnamed(int fd, const std::string& name) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  return linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// The largest file a save rewrites in place: the whole of it is held in
// memory (and in the journal) until the new text is flushed.
constexpr off_t kLargestHeldFile = 64 << 20;

// Writes the old text of the in-place save `s` back whole, with its old
// length, and flushes it; the journal goes once that is done (else it stays
// for the next start). Ends the save.
void undoInPlace(SaveInProgress& s) {
  bool undone = writeAllAt(s.fd, s.oldText, 0, false, &s.journal);
  markJournal(s.journal);
  if (undone && ftruncate(s.fd, static_cast<off_t>(s.oldText.size())) == 0 && fsync(s.fd) == 0)
    dropJournal(s.journal);
  else
    releaseJournal(s.journal);
  ::close(s.fd);
  s = SaveInProgress{};
}

// Removes the named temporary file of the save `s`, if it has one. Ends the
// save.
void dropTemp(SaveInProgress& s) {
  if (!s.tempName.empty()) unlink(s.tempName.c_str());
  s = SaveInProgress{};
}

// Undoes whatever the save `s` has done so far.
void undo(SaveInProgress& s) {
  switch (s.stage) {
    case SaveInProgress::Stage::None: break;
    case SaveInProgress::Stage::NewFile: dropTemp(s); break;
    case SaveInProgress::Stage::InPlace: undoInPlace(s); break;
  }
}

// One save: `text` into the file `target` names (links followed). Its steps
// each answer with a SaveResult; what an abort must undo is kept in the
// process's record (dos_state.h), so that abandonSave finds it.
class Save {
 public:
  Save(std::string target, std::string text) : target_(std::move(target)), text_(std::move(text)) {}

  // Through a new file and a rename where that keeps everything the old
  // file had, else in place.
  SaveResult run() {
    // A file that another program's save replaced between the look below
    // and the open of an in-place rewrite is no reason to fail: it is looked
    // at again (a rename-save of the same file running at that moment).
    for (int look = 1;; ++look) {
      replaced_ = false;
      SaveResult r = once();
      if (!replaced_ || look == 3) return r;
    }
  }

 private:
  SaveResult once() {
    struct stat st;
    if (lstat(target_.c_str(), &st) != 0) {
      if (errno != ENOENT) return SaveResult::failed(errno);
      SaveResult r = byRename(nullptr);
      return r.kind == SaveResult::Kind::RewriteInPlace ? SaveResult::failed(EACCES) : r;
    }
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    if (st.st_nlink == 1) {
      SaveResult r = byRename(&st);
      if (r.kind != SaveResult::Kind::RewriteInPlace) return r;
    }
    return inPlace(st);
  }

  SaveInProgress& state() { return dosState.saving; }

  // Ends the save with `r`, undoing what it did unless it is Saved.
  SaveResult finish(SaveResult r) {
    if (!r.saved()) undo(state());
    state() = SaveInProgress{};
    return r;
  }

  // A new file in `dir`, for the text of `base`: an unnamed one where the
  // file system allows (named later, once complete), else a named one whose
  // name the save keeps. -1 with errno set.
  int createTemp(const std::string& dir, const std::string& base, bool unnamed, bool& isUnnamed) {
    int fd = -1;
    isUnnamed = false;
    if (unnamed) {
      fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (fd >= 0) {
        // Locked before it has a name (nameTemp), so never seen unlocked;
        // where the file system takes no locks, it goes without.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 || noLocksError(errno)) {
          isUnnamed = true;
          return fd;
        }
        ::close(fd);
      } else if (errno == EACCES || errno == EPERM || deviceErrorCode(errno) >= 0) {
        return -1;
      }
    }
    for (int tries = 0; tries < 100; ++tries) {
      std::string pattern = tempPrefix(dir, base) + std::to_string(getpid()) + ".XXXXXX";
      fd = mkostemp(pattern.data(), O_CLOEXEC);
      if (fd < 0) return -1;
      // Between the create and the lock another save may judge the new file
      // a leftover and remove it: then it is made again. Where the file
      // system takes no locks, no save can judge it so, and it goes
      // without.
      bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0 || noLocksError(errno);
      if (locked && holdsName(fd, pattern)) {
        state().tempName = pattern;
        return fd;
      }
      if (holdsName(fd, pattern)) unlink(pattern.c_str());
      ::close(fd);
    }
    errno = EEXIST;
    return -1;
  }

  // Gives the complete unnamed file `fd` a temporary name beside `base` in
  // `dir`, which the save keeps. False when it cannot be named.
  bool nameTemp(int fd, const std::string& dir, const std::string& base) {
    static std::mt19937 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int tries = 0; tries < 100; ++tries) {
      std::string name = tempPrefix(dir, base) + std::to_string(getpid()) + ".";
      for (int i = 0; i < 6; ++i) name += letters[random() % 62];
      if (nameUnnamed(fd, name)) {
        state().tempName = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  // Writes the text to a new file beside the target and puts it in the
  // target's place, with the old file's owner, group and mode (`old`, null
  // for a new file). RewriteInPlace when the directory takes no new file or
  // the new file could not keep what the old one had.
  SaveResult byRename(const struct stat* old, bool unnamed = true) {
    std::string dir, base;
    splitPath(target_, dir, base);
    removeStaleTemps(dir, base);
    state() = SaveInProgress{};
    state().stage = SaveInProgress::Stage::NewFile;
    int fd = -1;
    bool isUnnamed = false;
    if (!withRetry(Op::Open, [&] { return (fd = createTemp(dir, base, unnamed, isUnnamed)) >= 0; }))
      return finish(old && (errno == EACCES || errno == EPERM) ? SaveResult::rewriteInPlace()
                                                               : SaveResult::failed(errno));
    // The temporary file goes before its descriptor, and with it its lock.
    auto fail = [&](SaveResult why) {
      SaveResult r = finish(why);
      ::close(fd);
      return r;
    };
    const SaveResult inPlace = SaveResult::rewriteInPlace();
    if (old) {
      struct stat now;
      if (fstat(fd, &now) != 0) return fail(SaveResult::failed(errno));
      if ((now.st_uid != old->st_uid || now.st_gid != old->st_gid) &&
          fchown(fd, old->st_uid, old->st_gid) != 0)
        return fail(inPlace);
    }
    if (old && !copyAttributes(target_, fd)) return fail(inPlace);
    // After the ACL: on a file with one, the group bits set its mask.
    mode_t mode = old ? old->st_mode & 07777 : 0666 & ~currentUmask();
    if (fchmod(fd, mode) != 0) return fail(SaveResult::failed(errno));
    if (!writeAllAt(fd, text_, 0)) return fail(SaveResult::failed(errno));
    if (!withRetry(Op::Close, [&] { return fsync(fd) == 0; })) return fail(SaveResult::failed(errno));

    if (isUnnamed) {
      // A new file takes its name at once; an old one is replaced through a
      // temporary name, which exists only between these two calls.
      if (!old && nameUnnamed(fd, target_)) {
        ::close(fd);
        syncDirectory(dir);
        return finish({});
      }
      if (!nameTemp(fd, dir, base)) {
        // No way to name it: write a named temporary file instead.
        ::close(fd);
        state() = SaveInProgress{};
        return byRename(old, false);
      }
    }
    std::string from = state().tempName;
    bool renamed = withRetry(Op::Close, [&] { return rename(from.c_str(), target_.c_str()) == 0; });
    int err = errno;
    if (!renamed) {
      // A sticky directory keeps other users' files; a file mounted on its
      // own cannot be renamed over.
      if (old && (err == EPERM || err == EACCES || err == EBUSY || err == EXDEV)) return fail(inPlace);
      return fail(SaveResult::failed(err));
    }
    ::close(fd);
    state().tempName.clear();  // it names the file now
    syncDirectory(dir);
    return finish({});
  }

  // Rewrites the regular file (as `old` describes it) in place. Its whole
  // content is read first and journalled; its new length is then reserved,
  // so that a full disk mostly fails before the old content is touched; any
  // failure after that point puts the old text back. Owner, group, mode and
  // every link stay.
  SaveResult inPlace(const struct stat& old) {
    int fd = -1;
    if (!withRetry(Op::Open, [&] {
          return (fd = ::open(target_.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC)) >= 0;
        }))
      return SaveResult::failed(errno);
    struct stat st;
    std::string oldText;
    SaveResult refused;
    if (fstat(fd, &st) != 0)
      refused = SaveResult::failed(errno);
    else if (!S_ISREG(st.st_mode))
      refused = notRegular(st.st_mode);
    else if ((replaced_ = st.st_dev != old.st_dev || st.st_ino != old.st_ino))
      refused = SaveResult::failed(EAGAIN);
    else if (st.st_size > kLargestHeldFile)
      refused = SaveResult::failed(EFBIG);  // its old content could not be held to put back
    else if (!withRetry(Op::Read, [&] { return readWhole(fd, st.st_size, oldText); }))
      refused = SaveResult::failed(errno);
    if (!refused.saved()) {
      ::close(fd);
      return refused;
    }
    SaveInProgress& s = state();
    s = SaveInProgress{};
    // Journalled, or not started: without a durable journal a kill could
    // leave the file torn for good.
    Journal journal;
    if (SaveResult journalled = writeJournal(target_, fd, st, oldText, text_, journal); !journalled.saved()) {
      ::close(fd);
      return journalled;
    }
    s.stage = SaveInProgress::Stage::InPlace;
    s.fd = fd;
    s.oldText = std::move(oldText);
    s.journal = std::move(journal);

    auto length = static_cast<off_t>(text_.size());
    if (!withRetry(Op::Write, [&] {
          markJournal(s.journal);
          return (errno = posix_fallocate(fd, 0, length)) == 0;
        }) &&
        errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS)
      return finish(SaveResult::failed(errno));  // a file system that cannot reserve is written all the same
    if (!writeAllAt(fd, text_, 0, true, &s.journal)) return finish(SaveResult::failed(errno));
    if (!withRetry(Op::Close, [&] {
          markJournal(s.journal);
          return ftruncate(fd, length) == 0;
        }))
      return finish(SaveResult::failed(errno));
    if (!withRetry(Op::Close, [&] { return fsync(fd) == 0; })) return finish(SaveResult::failed(errno));
    dropJournal(s.journal);
    ::close(fd);  // flushed already: nothing left to fail
    return finish({});
  }

  std::string target_;  // the file the save replaces, links followed
  std::string text_;    // what goes in it
  bool replaced_ = false;  // the file looked at was replaced before its open
};

// Notes in `why` that an open found no regular file (`mode` its type) and
// gives false, with errno EINVAL for what is no directory either.
bool refuseKind(mode_t mode, SaveResult& why) {
  why = notRegular(mode);
  errno = why.kind == SaveResult::Kind::Failed ? why.error : EINVAL;
  return false;
}

File* openForReading(const char* path, SaveResult& why) {
  int fd = -1;
  // Never opened unless it is a regular file, and without waiting: a FIFO or
  // a device is refused before it can block or feed endless data.
  if (!withRetry(Op::Open, [&] {
        struct stat st;
        if (stat(path, &st) != 0) return false;
        if (!S_ISREG(st.st_mode)) return refuseKind(st.st_mode, why);
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return false;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
          int err = errno;
          bool ok = fstat(fd, &st) == 0;
          ::close(fd);
          if (ok) return refuseKind(st.st_mode, why);
          errno = err;
          return false;
        }
        return true;
      }))
    return nullptr;
  auto* f = new File;
  f->fd = fd;
  f->name = path;
  return f;
}

File* openForWriting(const char* path, SaveResult& why) {
  std::string target;
  if (!withRetry(Op::Open, [&] {
        if (!followLinks(path, target)) return false;
        struct stat st;
        if (lstat(target.c_str(), &st) != 0) {
          // A new file: its directory must take it.
          std::string dir, base;
          splitPath(target, dir, base);
          return errno == ENOENT && access(dir.c_str(), W_OK | X_OK) == 0;
        }
        if (!S_ISREG(st.st_mode)) return refuseKind(st.st_mode, why);
        // The file must be writable as it stands: a save never replaces a
        // file the user could not have overwritten.
        return access(target.c_str(), W_OK) == 0;
      }))
    return nullptr;
  auto* f = new File;
  f->writing = true;
  f->name = path;
  f->target = target;
  return f;
}

}  // namespace

File* open(const char* path, const char* mode, SaveResult* why) {
  SaveResult result;
  File* f = nullptr;
  if (!path || !*path)
    errno = ENOENT;
  else
    f = mode[0] == 'w' ? openForWriting(path, result) : openForReading(path, result);
  if (!f && result.saved()) result = SaveResult::failed(errno);
  if (why) *why = result;
  return f;
}

int getc(File* f) {
  for (;;) {
    if (f->ended || f->writing) {
      f->atEof = true;
      return kEof;
    }
    if (f->next == f->have) {
      ssize_t n = 0;
      bool ok = withRetry(Op::Read, [&] { return (n = ::read(f->fd, f->buffer, sizeof f->buffer)) >= 0; });
      if (!ok || n == 0) {
        f->atEof = true;
        return kEof;
      }
      f->have = static_cast<std::size_t>(n);
      f->next = 0;
    }
    auto c = static_cast<unsigned char>(f->buffer[f->next++]);
    if (c == 13) continue;
    if (c == 26) f->ended = true;
    return c;
  }
}

bool eof(const File* f) { return f->atEof; }

void stopReading(File* f) { f->ended = true; }

int seek(File* f, long offset) {
  if (f->writing || offset < 0 || lseek(f->fd, offset, SEEK_SET) < 0) return -1;
  f->have = f->next = 0;
  f->atEof = f->ended = false;
  return 0;
}

int write(File* f, const char* data, std::size_t n) {
  if (!f->writing) {
    errno = EBADF;
    return -1;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (data[i] == '\n') f->text += '\r';
    f->text += data[i];
  }
  return 0;
}

SaveResult close(File* f) {
  if (!f) return SaveResult::failed(EBADF);
  std::unique_ptr<File> owned(f);  // freed however the close ends
  if (!f->writing) {
    ::close(f->fd);
    return {};
  }
  return Save(f->target, std::move(f->text)).run();
}

void abandonSave() { undo(dosState.saving); }

}  // namespace dos
