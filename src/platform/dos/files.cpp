#include "platform/dos/files.h"

#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <string.h>
#include <strings.h>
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

// The named temporary file of the save in progress (dos_state.h).
std::string& pendingTemp = dosState.pendingTemp;

mode_t currentUmask() {
  mode_t m = umask(0);
  umask(m);
  return m;
}

// The extended attribute that holds a file's POSIX access ACL.
constexpr char kAccessAcl[] = "system.posix_acl_access";

// errno for a path that exists but holds no regular file.
int notRegular(mode_t mode) { return S_ISDIR(mode) ? EISDIR : kNotRegularFile; }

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

// Temporary files are named ".NAME.mo-cfg.PID.XXXXXX" beside the file NAME,
// so that a later save can tell the leftovers of a save that was killed.
std::string tempPrefix(const std::string& dir, const std::string& base) {
  return (dir == "/" ? "" : dir) + "/." + base + ".mo-cfg.";
}

// Removes the temporary files that saves of `base` in `dir` left behind when
// they were killed: regular files of one link, owned by this user, named by
// the pattern with the pid of a process that no longer runs. Anything else
// under such a name is not the program's to remove.
void removeStaleTemps(const std::string& dir, const std::string& base) {
  std::string prefix = tempPrefix(dir, base);
  std::string start = prefix.substr(prefix.rfind('/') + 1);  // ".NAME.mo-cfg."
  forEachDirectoryEntry(dir.c_str(), [&](const char* name, unsigned char) {
    if (std::strncmp(name, start.c_str(), start.size()) != 0) return true;
    const char* p = name + start.size();
    if (*p < '1' || *p > '9') return true;
    char* after = nullptr;
    long pid = std::strtol(p, &after, 10);
    if (*after != '.' || std::strlen(after + 1) != 6) return true;
    if (pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return true;
    std::string full = prefix.substr(0, prefix.size() - start.size()) + name;
    struct stat st;
    if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid())
      unlink(full.c_str());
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
// goes to the critical-error box unless `asking` is false.
bool writeAllAt(int fd, const std::string& text, off_t offset, bool asking = true) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = 0;
    auto attempt = [&] {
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

// What saveByRename answers when the new file cannot take the old one's
// place with everything kept: the file is then rewritten where it is.
constexpr int kRewriteInPlace = -1;

// A new file in `dir`, for the text of `base`: an unnamed one where the file
// system allows (named later, once complete), else a named one recorded in
// pendingTemp. -1 with errno set.
int createTemp(const std::string& dir, const std::string& base, bool unnamed, bool& isUnnamed) {
  int fd = -1;
  isUnnamed = false;
  if (unnamed) {
    fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      isUnnamed = true;
      return fd;
    }
    if (errno == EACCES || errno == EPERM || deviceErrorCode(errno) >= 0) return -1;
  }
  std::string pattern = tempPrefix(dir, base) + std::to_string(getpid()) + ".XXXXXX";
  fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) pendingTemp = pattern;
  return fd;
}

// Gives the complete unnamed file `fd` the name `name`. False with errno set
// (EEXIST when the name is taken).
bool nameUnnamed(int fd, const std::string& name) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  return linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Gives the complete unnamed file `fd` a temporary name beside `base` in
// `dir` and records it in pendingTemp. False when it cannot be named.
bool nameTemp(int fd, const std::string& dir, const std::string& base) {
  static std::mt19937 random{std::random_device{}()};
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = tempPrefix(dir, base) + std::to_string(getpid()) + ".";
    for (int i = 0; i < 6; ++i) name += letters[random() % 62];
    if (nameUnnamed(fd, name)) {
      pendingTemp = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Removes the named temporary file of the save, if any.
void dropTemp() {
  if (!pendingTemp.empty()) unlink(pendingTemp.c_str());
  pendingTemp.clear();
}

// Writes `text` to a new file beside `target` and puts it in the target's
// place, with the old file's owner, group and mode (`old`, null for a new
// file). 0, an errno, or kRewriteInPlace when the directory takes no new file
// or the new file could not keep what the old one had.
int saveByRename(const std::string& target, const std::string& text, const struct stat* old,
                 bool unnamed = true) {
  std::string dir, base;
  splitPath(target, dir, base);
  removeStaleTemps(dir, base);
  int fd = -1;
  bool isUnnamed = false;
  if (!withRetry(Op::Open, [&] { return (fd = createTemp(dir, base, unnamed, isUnnamed)) >= 0; }))
    return old && (errno == EACCES || errno == EPERM) ? kRewriteInPlace : errno;
  auto fail = [&](int err) {
    ::close(fd);
    dropTemp();
    return err;
  };
  if (old) {
    struct stat now;
    if (fstat(fd, &now) != 0) return fail(errno);
    if ((now.st_uid != old->st_uid || now.st_gid != old->st_gid) &&
        fchown(fd, old->st_uid, old->st_gid) != 0)
      return fail(kRewriteInPlace);
  }
  if (old && !copyAttributes(target, fd)) return fail(kRewriteInPlace);
  // After the ACL: on a file with one, the group bits set its mask.
  mode_t mode = old ? old->st_mode & 07777 : 0666 & ~currentUmask();
  if (fchmod(fd, mode) != 0) return fail(errno);
  if (!writeAllAt(fd, text, 0)) return fail(errno);
  if (!withRetry(Op::Close, [&] { return fsync(fd) == 0; })) return fail(errno);

  std::string from = pendingTemp;
  if (isUnnamed) {
    // A new file takes its name at once; an old one is replaced through a
    // temporary name, which exists only between these two calls.
    if (!old && nameUnnamed(fd, target)) {
      ::close(fd);
      syncDirectory(dir);
      return 0;
    }
    if (!nameTemp(fd, dir, base)) {
      // No way to name it: write a named temporary file instead.
      ::close(fd);
      return saveByRename(target, text, old, false);
    }
    from = pendingTemp;
  }
  bool renamed = withRetry(Op::Close, [&] { return rename(from.c_str(), target.c_str()) == 0; });
  int err = errno;
  ::close(fd);
  if (!renamed) {
    dropTemp();
    // A sticky directory keeps other users' files; a file mounted on its own
    // cannot be renamed over.
    if (old && (err == EPERM || err == EACCES || err == EBUSY || err == EXDEV)) return kRewriteInPlace;
    return err;
  }
  pendingTemp.clear();
  syncDirectory(dir);
  return 0;
}

// The largest file a save rewrites in place: the whole of it is held in
// memory (and in the journal) until the new text is flushed.
constexpr off_t kLargestHeldFile = 64 << 20;

// The in-place save in progress (dos_state.h).
InPlaceSave& inPlace = dosState.inPlace;

// Writes the old text back whole, with its old length, and flushes it; the
// journal goes once that is done (else it stays for the next start).
void undoInPlace() {
  if (inPlace.fd < 0) return;
  if (writeAllAt(inPlace.fd, inPlace.oldText, 0, false) &&
      ftruncate(inPlace.fd, static_cast<off_t>(inPlace.oldText.size())) == 0 && fsync(inPlace.fd) == 0)
    dropJournal(inPlace.journal);
  ::close(inPlace.fd);
  inPlace = InPlaceSave{};
}

// Rewrites the regular file `target` (as `old` describes it) in place with
// `text`. Its whole content is read first and journalled; its new length is
// then reserved, so that a full disk mostly fails before the old content is
// touched; any failure after that point puts the old text back. Owner,
// group, mode and every link stay. 0 or an errno.
int rewriteInPlace(const std::string& target, const std::string& text, const struct stat& old) {
  int fd = -1;
  if (!withRetry(Op::Open, [&] {
        return (fd = ::open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC)) >= 0;
      }))
    return errno;
  struct stat st;
  std::string oldText;
  int err = 0;
  if (fstat(fd, &st) != 0)
    err = errno;
  else if (!S_ISREG(st.st_mode) || st.st_dev != old.st_dev || st.st_ino != old.st_ino)
    err = notRegular(st.st_mode);
  else if (st.st_size > kLargestHeldFile)
    err = EFBIG;  // its old content could not be held to put back
  else if (!withRetry(Op::Read, [&] { return readWhole(fd, st.st_size, oldText); }))
    err = errno;
  if (err != 0) {
    ::close(fd);
    return err;
  }
  inPlace.fd = fd;
  inPlace.journal = writeJournal(target, st, oldText, text);
  inPlace.oldText = std::move(oldText);
  auto fail = [](int why) {
    undoInPlace();
    return why;
  };

  auto length = static_cast<off_t>(text.size());
  if (!withRetry(Op::Write, [&] { return (errno = posix_fallocate(fd, 0, length)) == 0; }) &&
      errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS)
    return fail(errno);  // a file system that cannot reserve is written all the same
  if (!writeAllAt(fd, text, 0)) return fail(errno);
  if (!withRetry(Op::Close, [&] { return ftruncate(fd, length) == 0; })) return fail(errno);
  if (!withRetry(Op::Close, [&] { return fsync(fd) == 0; })) return fail(errno);
  dropJournal(inPlace.journal);
  inPlace = InPlaceSave{};
  ::close(fd);  // flushed already: nothing left to fail
  return 0;
}

// Puts `text` in the file `target` names: through a new file and a rename
// where that keeps everything the old file had, else in place.
int saveFile(const std::string& target, const std::string& text) {
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno;
    int err = saveByRename(target, text, nullptr);
    return err == kRewriteInPlace ? EACCES : err;
  }
  if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
  if (st.st_nlink == 1) {
    int err = saveByRename(target, text, &st);
    if (err != kRewriteInPlace) return err;
  }
  return rewriteInPlace(target, text, st);
}

File* openForReading(const char* path) {
  int fd = -1;
  // Never opened unless it is a regular file, and without waiting: a FIFO or
  // a device is refused before it can block or feed endless data.
  if (!withRetry(Op::Open, [&] {
        struct stat st;
        if (stat(path, &st) != 0) return false;
        if (!S_ISREG(st.st_mode)) {
          errno = notRegular(st.st_mode);
          return false;
        }
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return false;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
          int err = fstat(fd, &st) == 0 ? notRegular(st.st_mode) : errno;
          ::close(fd);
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

File* openForWriting(const char* path) {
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
        if (!S_ISREG(st.st_mode)) {
          errno = notRegular(st.st_mode);
          return false;
        }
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

File* open(const char* path, const char* mode) {
  if (!path || !*path) {
    errno = ENOENT;
    return nullptr;
  }
  return mode[0] == 'w' ? openForWriting(path) : openForReading(path);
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

int close(File* f) {
  if (!f) return -1;
  std::unique_ptr<File> owned(f);  // freed however the close ends
  if (!f->writing) {
    ::close(f->fd);
    return 0;
  }
  int err = saveFile(f->target, f->text);
  if (err == 0) return 0;
  errno = err;
  return -1;
}

std::string errorText(int err) {
  if (err == kNotRegularFile) return "Not a regular file";
  // The system's text in English, as every other text on the screen.
  static locale_t plain = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return plain ? strerror_l(err, plain) : std::strerror(err);
}

void abandonSave() {
  dropTemp();
  undoInPlace();
}

}  // namespace dos
