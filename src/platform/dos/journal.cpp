#include "platform/dos/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/dos/dos_state.h"
#include "platform/dos/lock_wait.h"


namespace dos {

namespace {

// ---------------------------------------------------------------------------
// The journal's file
// ---------------------------------------------------------------------------
//
// "mo-cfg journal 2\n", then one line of decimal and hex numbers:
//   device inode birth-seconds birth-nanoseconds generation identity-flags
//   size ctime-seconds ctime-nanoseconds
//   old-length old-checksum new-length new-checksum path-length
// then the target's path, its old text and the new text, back to back.
// Identity flags: 1 the birth time is known, 2 the generation is.
//
// Journals of the first format ("mo-cfg journal 1\n", named PID.journal)
// recorded only device and inode: they are never acted on by a write.

constexpr char kMagic[] = "mo-cfg journal 2\n";
constexpr char kMagicV1[] = "mo-cfg journal 1\n";
constexpr char kSuffix[] = ".journal";

// How long after the save's last mark (the journal's modification time) a
// change of the file can still be the save's own: the kernel stamps a write
// as it starts, and the mark is set just before each write.
constexpr long long kOwnWriteSlackNs = 1000000000LL;

// FNV-1a, 64 bits: enough to tell a complete text from a torn one.
std::uint64_t checksum(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// What tells one file from another that later took its device and inode,
// and the state it was in.
struct Identity {
  enum : unsigned { kBirth = 1, kGeneration = 2 };
  std::uintmax_t device = 0, inode = 0;
  long long birthSec = 0, birthNsec = 0;
  std::uintmax_t generation = 0;
  unsigned known = 0;  // kBirth | kGeneration
  long long size = 0, ctimeSec = 0, ctimeNsec = 0;

  // Whether `now` is provably the same file (device, inode and each mark of
  // birth that both have; at least one).
  bool sameFile(const Identity& now) const {
    if (device != now.device || inode != now.inode) return false;
    unsigned both = known & now.known;
    if (both == 0) return false;
    if ((both & kBirth) && (birthSec != now.birthSec || birthNsec != now.birthNsec)) return false;
    if ((both & kGeneration) && generation != now.generation) return false;
    return true;
  }
  bool sameState(const Identity& now) const {
    return size == now.size && ctimeSec == now.ctimeSec && ctimeNsec == now.ctimeNsec;
  }
};

long long nanoseconds(long long sec, long long nsec) { return sec * 1000000000LL + nsec; }

// The identity of the open file `fd`, whose fstat is `st`.
Identity identify(int fd, const struct stat& st) {
  Identity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.ctimeSec = st.st_ctim.tv_sec;
  id.ctimeNsec = st.st_ctim.tv_nsec;
  struct statx sx;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    id.known |= Identity::kBirth;
    id.birthSec = sx.stx_btime.tv_sec;
    id.birthNsec = sx.stx_btime.tv_nsec;
  }
  int generation = 0;
  if (ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
    id.known |= Identity::kGeneration;
    id.generation = static_cast<unsigned>(generation);
  }
  return id;
}

// What a journal holds.
struct Record {
  Identity file;
  std::string target;
  std::string oldText;
  std::string newText;
};

std::string encode(const Record& r) {
  char line[400];
  const Identity& f = r.file;
  std::snprintf(line, sizeof line,
                "%ju %ju %lld %lld %ju %u %lld %lld %lld %zu %016" PRIx64 " %zu %016" PRIx64 " %zu\n", f.device,
                f.inode, f.birthSec, f.birthNsec, f.generation, f.known, f.size, f.ctimeSec, f.ctimeNsec,
                r.oldText.size(), checksum(r.oldText), r.newText.size(), checksum(r.newText), r.target.size());
  return kMagic + std::string(line) + r.target + r.oldText + r.newText;
}

// What a journal's bytes come to.
enum class Decoded { Complete, Short, Unreadable };

// Whether `data` is a complete journal of this format, one cut short (its
// save killed while writing it), or neither.
Decoded decode(const std::string& data, Record& r) {
  std::size_t magic = sizeof kMagic - 1;
  if (data.size() < magic)
    return std::string(kMagic).compare(0, data.size(), data) == 0 ? Decoded::Short : Decoded::Unreadable;
  if (data.compare(0, magic, kMagic) != 0) return Decoded::Unreadable;
  std::size_t eol = data.find('\n', magic);
  if (eol == std::string::npos) return Decoded::Short;
  Identity& f = r.file;
  std::size_t oldLength, newLength, pathLength;
  std::uint64_t oldSum, newSum;
  std::string line = data.substr(magic, eol - magic);
  if (std::sscanf(line.c_str(), "%ju %ju %lld %lld %ju %u %lld %lld %lld %zu %" SCNx64 " %zu %" SCNx64 " %zu",
                  &f.device, &f.inode, &f.birthSec, &f.birthNsec, &f.generation, &f.known, &f.size, &f.ctimeSec,
                  &f.ctimeNsec, &oldLength, &oldSum, &newLength, &newSum, &pathLength) != 14)
    return Decoded::Unreadable;
  std::size_t at = eol + 1;
  std::size_t whole = pathLength + oldLength + newLength;
  if (data.size() - at < whole) return Decoded::Short;
  if (data.size() - at > whole) return Decoded::Unreadable;
  r.target = data.substr(at, pathLength);
  r.oldText = data.substr(at + pathLength, oldLength);
  r.newText = data.substr(at + pathLength + oldLength);
  bool intact = checksum(r.oldText) == oldSum && checksum(r.newText) == newSum && !r.target.empty() &&
                r.target[0] == '/';
  return intact ? Decoded::Complete : Decoded::Unreadable;
}

// The first format: device, inode, the texts. False when incomplete.
bool decodeV1(const std::string& data, Record& r) {
  std::size_t magic = sizeof kMagicV1 - 1;
  if (data.compare(0, magic, kMagicV1) != 0) return false;
  std::size_t eol = data.find('\n', magic);
  if (eol == std::string::npos) return false;
  std::size_t oldLength, newLength, pathLength;
  std::uint64_t oldSum, newSum;
  std::string line = data.substr(magic, eol - magic);
  if (std::sscanf(line.c_str(), "%ju %ju %zu %" SCNx64 " %zu %" SCNx64 " %zu", &r.file.device, &r.file.inode,
                  &oldLength, &oldSum, &newLength, &newSum, &pathLength) != 7)
    return false;
  std::size_t at = eol + 1;
  if (data.size() - at != pathLength + oldLength + newLength) return false;
  r.target = data.substr(at, pathLength);
  r.oldText = data.substr(at + pathLength, oldLength);
  r.newText = data.substr(at + pathLength + oldLength);
  return checksum(r.oldText) == oldSum && checksum(r.newText) == newSum && !r.target.empty();
}

// ---------------------------------------------------------------------------
// Plain file calls
// ---------------------------------------------------------------------------

bool writeAll(int fd, const std::string& text, off_t offset) {
  for (std::size_t done = 0; done < text.size();) {
    ssize_t n = pwrite(fd, text.data() + done, text.size() - done, offset + static_cast<off_t>(done));
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool endsWith(const std::string& s, const char* tail) {
  std::size_t n = std::strlen(tail);
  return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

// Whether `path`, or the nearest directory above it that exists when it
// does not, is someone else's than the effective user's (a HOME that
// `sudo -E` or `su -m` kept, or a state directory within it).
bool ownedByAnother(const char* path) {
  std::string p = path;
  struct stat st;
  while (stat(p.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return true;
    auto slash = p.find_last_of('/');
    if (slash == std::string::npos || p == "/") return true;
    p = slash == 0 ? "/" : p.substr(0, slash);
  }
  return st.st_uid != geteuid();
}

// The effective user's home from the password database; empty for none.
std::string passwordHome() {
  struct passwd* pw = getpwuid(geteuid());
  if (!pw || !pw->pw_dir || pw->pw_dir[0] != '/') return "";
  return pw->pw_dir;
}

constexpr char kUnderHome[] = ".local/state/mo-cfg";

std::string underHome(const std::string& home) { return home + (home.size() > 1 ? "/" : "") + kUnderHome; }

// The home that the state directory `dir` goes under, when it does not
// exist (a password entry's home that was never made); else empty.
std::string missingHome(const std::string& dir) {
  const std::size_t n = sizeof kUnderHome - 1;
  if (dir.size() <= n || dir.compare(dir.size() - n, n, kUnderHome) != 0) return "";
  std::string home = dir.substr(0, dir.size() - n);
  if (home.size() > 1) home.pop_back();
  struct stat st;
  return stat(home.c_str(), &st) != 0 && errno == ENOENT ? home : "";
}

}  // namespace

bool readWhole(int fd, off_t size, std::string& text) {
  text.assign(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  for (;;) {
    char extra;
    bool full = done == text.size();
    ssize_t n = full ? pread(fd, &extra, 1, size) : pread(fd, text.data() + done, text.size() - done, done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (full && n == 0) return true;
    if (n == 0 || full) {
      errno = EAGAIN;  // the file changed length while read
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
}

namespace {

// The state directory, opened one component at a time from the root, none
// of them followed if it is a symbolic link; created (0700, each new
// directory flushed into its parent) when `create`. Every component must be
// the effective user's own, or root's for those above the last; the last
// may not be writable by anyone else (their journals would be taken as the
// user's own). -1 with errno set: EPERM for a component that is not the
// user's, ENOENT when there is no state directory at all.
int openStateDirectory(bool create) {
  std::string path = journalDirectory();
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  // Only a save creates the directory: where it is not there, as at most
  // starts, there is nothing to look through and no walk is needed.
  struct stat there;
  if (!create && lstat(path.c_str(), &there) != 0 && errno == ENOENT) return -1;
  // The parents are opened as places only (a directory the user may pass
  // through but not read will do); the last is opened to be read and
  // flushed.
  int dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  uid_t me = geteuid();
  auto fail = [&](int err) {
    if (dir >= 0) ::close(dir);
    errno = err;
    return -1;
  };
  std::vector<std::string> parts;
  for (std::size_t at = 1; at <= path.size();) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    at = slash + 1;
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  for (std::size_t n = 0; n < parts.size(); ++n) {
    const std::string& part = parts[n];
    bool last = n + 1 == parts.size();
    int how = (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int next = openat(dir, part.c_str(), how);
    if (next < 0 && errno == ENOENT && create) {
      if (mkdirat(dir, part.c_str(), 0700) == 0) {
        // The new directory's name is flushed with its parent's entries.
        int parent = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0 && errno != EACCES) return fail(errno);
        if (parent >= 0) {
          bool flushed = fsync(parent) == 0;
          int err = errno;
          ::close(parent);
          if (!flushed) return fail(err);
        }
      } else if (errno != EEXIST) {
        return fail(errno);
      }
      next = openat(dir, part.c_str(), how);
    }
    if (next < 0) return fail(errno == ENOTDIR ? ELOOP : errno);  // a symbolic link (or a file) in the way
    ::close(dir);
    dir = next;
    struct stat st;
    if (fstat(dir, &st) != 0) return fail(errno);
    bool owned = st.st_uid == me || (!last && st.st_uid == 0);
    if (!owned || (last && (st.st_mode & 022) != 0)) return fail(EPERM);
  }
  return dir;
}

// True when `text` may be what a save from `oldText` to `newText` left when
// it stopped: each byte the old one or the new one at its place, the length
// between the two. Past the shorter text a byte may also be a zero: the file
// grew there (the reservation of the new length, or the undo writing the
// old text back after the cut to the new length), and a crash may keep a
// file's new length without the bytes written into it.
bool isMixOf(const std::string& text, const std::string& oldText, const std::string& newText) {
  std::size_t n = text.size();
  const std::size_t shorter = std::min(oldText.size(), newText.size());
  if (n < shorter || n > std::max(oldText.size(), newText.size())) return false;
  for (std::size_t i = 0; i < n; ++i) {
    bool isNew = i < newText.size() && text[i] == newText[i];
    bool isOld = i < oldText.size() && text[i] == oldText[i];
    bool isGrown = i >= shorter && text[i] == 0;
    if (!isNew && !isOld && !isGrown) return false;
  }
  return true;
}

// Whether the process `pid` is a running mo-cfg (a save of the first
// journal format may still be under way in it).
bool isRunningMoCfg(long pid) {
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  std::FILE* comm = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r");
  if (!comm) return true;  // cannot tell: leave it
  char name[32] = {};
  bool moCfg = std::fgets(name, sizeof name, comm) && std::strcmp(name, "mo-cfg\n") == 0;
  std::fclose(comm);
  return moCfg;
}

// The pid of the save that wrote the journal `name`
// ("save-RANDOM.PID.journal"), 0 when the name holds none.
long pidOfJournal(const std::string& name) {
  std::size_t end = name.size() - (sizeof kSuffix - 1);
  std::size_t dot = name.rfind('.', end - 1);
  if (name.compare(0, 5, "save-") != 0 || dot == std::string::npos || dot + 1 >= end) return 0;
  char* after = nullptr;
  long pid = std::strtol(name.c_str() + dot + 1, &after, 10);
  return pid > 0 && after == name.c_str() + end ? pid : 0;
}

// Whether this run holds the save lock (file_lock.h) of the directory open
// as `dir`.
bool holdsSaveLock(int dir) {
  struct stat st;
  if (fstat(dir, &st) != 0) return false;
  for (const HeldLock& h : dosState.saveLocks)
    if (h.device == static_cast<unsigned long long>(st.st_dev) && h.inode == static_cast<unsigned long long>(st.st_ino))
      return true;
  return false;
}

// One journal found in the state directory, open and locked.
struct Found {
  int dir;
  std::string dirPath;
  std::string name;
  int fd;
  struct stat st;  // the journal's own
  std::vector<std::string>& told;

  std::string path() const { return dirPath + "/" + name; }
  void drop() const { unlinkat(dir, name.c_str(), 0); }
  // The old text stays in the journal, under a name no later start takes up.
  void keep(const std::string& target, const std::string& why) const {
    std::string kept = name + ".kept";
    renameat(dir, name.c_str(), dir, kept.c_str());
    told.push_back(target + " " + why + "; left as it is, its old text is in " + dirPath + "/" + kept);
  }
  // A journal that cannot be read goes under a name no later start takes up,
  // for the user to look at: `what` says what it is.
  void setAside(const std::string& what) const {
    std::string kept = name + ".kept";
    renameat(dir, name.c_str(), dir, kept.c_str());
    told.push_back(what + "; set aside as " + kept);
  }
};

// Settles a journal of the first format: its file is never written, for
// nothing in it tells that file from a later one; a file that holds either
// text whole needs nothing, any other is left to the user.
void settleV1(const Found& j, const std::string& data) {
  Record r;
  if (!decodeV1(data, r)) return j.drop();  // never complete, so the file was never touched
  int fd = ::open(r.target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st;
  std::string text;
  bool read = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::size_t>(st.st_size) <= std::max(r.oldText.size(), r.newText.size()) &&
              readWhole(fd, st.st_size, text);
  if (fd >= 0) ::close(fd);
  if (read && (text == r.oldText || text == r.newText)) return j.drop();
  j.keep(r.target, "may have been left half saved by an older mo-cfg");
}

// Settles the journal `j` of the current format.
void settleV2(const Found& j, const std::string& data) {
  Record r;
  switch (decode(data, r)) {
    case Decoded::Complete: break;
    case Decoded::Short: return j.drop();  // never complete, so the file was never touched
    case Decoded::Unreadable: return j.setAside(j.path() + " is no journal mo-cfg can read");
  }
  int fd = ::open(r.target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return j.keep(r.target, "is gone since a save was interrupted");
    return j.keep(r.target, "cannot be opened (" + errorText(errno) + ") since a save was interrupted");
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return j.keep(r.target, "was replaced since a save was interrupted");
  }
  Identity now = identify(fd, st);
  if (r.file.sameState(now) && r.file.device == now.device && r.file.inode == now.inode) {
    ::close(fd);
    return j.drop();  // not touched since the journal was written
  }
  std::string text;
  bool read = static_cast<std::size_t>(st.st_size) <= std::max(r.oldText.size(), r.newText.size()) &&
              readWhole(fd, st.st_size, text);
  int err = errno;
  if (read && (text == r.newText || text == r.oldText)) {
    ::close(fd);
    return j.drop();  // nothing to put back
  }
  if (!r.file.sameFile(now)) {
    ::close(fd);
    return j.keep(r.target, "was replaced since a save was interrupted");
  }
  // The save marks its journal just before each of its writes: a change of
  // the file later than that is someone else's.
  long long changed = nanoseconds(now.ctimeSec, now.ctimeNsec);
  long long lastMark = nanoseconds(j.st.st_mtim.tv_sec, j.st.st_mtim.tv_nsec);
  bool ownChange = changed >= nanoseconds(r.file.ctimeSec, r.file.ctimeNsec) && changed <= lastMark + kOwnWriteSlackNs;
  if (!read || !ownChange || !isMixOf(text, r.oldText, r.newText)) {
    ::close(fd);
    if (!read && static_cast<std::size_t>(st.st_size) <= std::max(r.oldText.size(), r.newText.size()))
      return j.keep(r.target, "cannot be read (" + errorText(err) + ") since a save was interrupted");
    return j.keep(r.target, "has changed since a save was interrupted");
  }
  bool restored = writeAll(fd, r.oldText, 0) && ftruncate(fd, static_cast<off_t>(r.oldText.size())) == 0 &&
                  fsync(fd) == 0;
  err = errno;
  ::close(fd);
  if (!restored) {
    j.told.push_back("cannot restore " + r.target + " after an interrupted save: " + errorText(err) +
                     "; its old text is in " + j.path());
    return;
  }
  j.drop();
  j.told.push_back("restored " + r.target + " as it was before an interrupted save");
}

// Settles the journal `name` in the state directory `dir` (its path
// `dirPath`), unless the save it belongs to still runs; adds what the user
// is to hear of to `told`.
void settle(int dir, const std::string& dirPath, const std::string& name, std::vector<std::string>& told) {
  int jfd = openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (jfd < 0) return;
  Found j{dir, dirPath, name, jfd, {}, told};
  struct stat named;
  // The save's lock: held for as long as it runs. Once it is ours, the name
  // must still be this file (the save may have removed it in between).
  // Where the file system takes no locks, the pid in its name tells whether
  // its save still runs.
  bool candidate = fstat(jfd, &j.st) == 0 && S_ISREG(j.st.st_mode) && j.st.st_uid == geteuid() &&
                   j.st.st_size <= (off_t{1} << 30);
  bool locked = candidate && flock(jfd, LOCK_EX | LOCK_NB) == 0;
  if (candidate && !locked && noLocksError(errno)) {
    long pid = pidOfJournal(name);
    if (pid == 0) {
      told.push_back(j.path() + " cannot be locked (" + errorText(errno) + "); left as it is");
    } else {
      locked = !isRunningMoCfg(pid);
    }
  }
  bool ours = locked && fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
              named.st_ino == j.st.st_ino && named.st_dev == j.st.st_dev;
  std::string data;
  if (ours && !readWhole(jfd, j.st.st_size, data)) {
    j.setAside(j.path() + " cannot be read (" + errorText(errno) + ")");
  } else if (ours) {
    if (data.compare(0, sizeof kMagicV1 - 1, kMagicV1) == 0) {
      char* after = nullptr;
      long pid = std::strtol(name.c_str(), &after, 10);
      if (pid <= 0 || std::strcmp(after, kSuffix) != 0 || !isRunningMoCfg(pid)) settleV1(j, data);
    } else
      settleV2(j, data);
  }
  ::close(jfd);
}

}  // namespace

std::string journalDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/' && !ownedByAnother(state)) return std::string(state) + "/mo-cfg";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/' && !ownedByAnother(home)) return underHome(home);
  std::string own = passwordHome();
  return own.empty() ? "" : underHome(own);
}

SaveResult writeJournal(const std::string& target, int fd, const struct stat& st, const std::string& oldText,
                        const std::string& newText, Journal& journal) {
  journal = Journal{};
  std::string dirPath = journalDirectory();
  int dir = openStateDirectory(true);
  if (dir < 0) {
    int err = errno;
    if (std::string home = missingHome(dirPath); !home.empty()) return SaveResult::noHome(home);
    return SaveResult::noJournal(err, dirPath);
  }
  char* absolute = realpath(target.c_str(), nullptr);
  if (!absolute) {
    int err = errno;
    ::close(dir);
    return SaveResult::noJournal(err, dirPath);
  }
  std::string data = encode({identify(fd, st), absolute, oldText, newText});
  std::free(absolute);

  // Created and locked while the directory's shared lock is held: a start
  // takes that lock exclusively to look for journals, so it never finds one
  // between its creation and its lock. Where this run holds the directory's
  // save lock already (a file saved in the state directory itself), that
  // lock keeps starts out: a second one on the same directory would wait
  // for the first.
  static std::mt19937_64 random{std::random_device{}()};
  std::string name;
  int jfd = -1;
  int err = 0;
  bool heldHere = holdsSaveLock(dir);
  Locked shared = heldHere ? Locked::Taken : lockWithin(dir, LOCK_SH, kLockWaitMs, "the lock of " + dirPath);
  if (shared == Locked::Busy) {
    SaveResult busy = SaveResult::noJournal(EWOULDBLOCK, dirPath);
    busy.holder = lockHolder(dir);
    ::close(dir);
    return busy;
  }
  if (shared == Locked::Failed) {
    err = errno;
  } else {
    for (int tries = 0; jfd < 0 && tries < 100; ++tries) {
      char chosen[64];
      std::snprintf(chosen, sizeof chosen, "save-%016" PRIx64 ".%ld%s", static_cast<std::uint64_t>(random()),
                    static_cast<long>(getpid()), kSuffix);
      name = chosen;
      jfd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (jfd < 0 && errno != EEXIST) break;
    }
    err = errno;
    // Where the file system takes no locks, the pid in the name tells a
    // start that the save still runs.
    if (jfd >= 0 && flock(jfd, LOCK_EX | LOCK_NB) != 0 && !noLocksError(errno)) {
      err = errno;
      ::close(jfd);
      unlinkat(dir, name.c_str(), 0);
      jfd = -1;
    }
    if (shared == Locked::Taken && !heldHere) flock(dir, LOCK_UN);
  }
  if (jfd >= 0) {
    bool flushed = writeAll(jfd, data, 0) && fsync(jfd) == 0 && fsync(dir) == 0;
    err = errno;
    if (flushed) {
      journal.path = dirPath + "/" + name;
      journal.fd = jfd;
    } else {
      unlinkat(dir, name.c_str(), 0);
      ::close(jfd);
    }
  }
  ::close(dir);
  return journal.active() ? SaveResult{} : SaveResult::noJournal(err, dirPath);
}

void markJournal(Journal& journal) {
  if (journal.fd < 0) return;
  // Marks closer together than this add nothing: the save's writes that
  // follow one in quick succession are well within the start's allowance.
  constexpr long long kRemarkNs = 100000000LL;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  long long at = nanoseconds(now.tv_sec, now.tv_nsec);
  if (journal.markedAt != 0 && at - journal.markedAt < kRemarkNs) return;
  if (futimens(journal.fd, nullptr) == 0) journal.markedAt = at;
}

void dropJournal(Journal& journal) {
  if (journal.active()) unlink(journal.path.c_str());
  releaseJournal(journal);
}

void releaseJournal(Journal& journal) {
  if (journal.fd >= 0) ::close(journal.fd);
  journal = Journal{};
}

std::vector<std::string> recoverInterruptedSaves() {
  std::vector<std::string> told;
  int dir = openStateDirectory(false);
  if (dir < 0) return told;
  std::string dirPath = journalDirectory();
  int listFd = dup(dir);
  DIR* entries = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (!entries) {
    if (listFd >= 0) ::close(listFd);
    ::close(dir);
    return told;
  }
  auto journalNames = [&] {
    std::vector<std::string> names;
    rewinddir(entries);
    while (dirent* e = readdir(entries)) {
      std::string name = e->d_name;
      if (name[0] != '.' && endsWith(name, kSuffix)) names.push_back(name);
    }
    return names;
  };
  // No journal is between its creation and its lock while this is held. A
  // start never waits for it: a save holds it shared for an instant, and
  // one that holds it longer is another program's, whose journals (if
  // there are any) are left for the next start.
  Locked locked = Locked::Busy;
  for (int tries = 0; tries < 5 && locked == Locked::Busy; ++tries) {
    if (tries > 0) usleep(10000);
    locked = lockWithin(dir, LOCK_EX, 0, "");
  }
  if (locked == Locked::Busy || locked == Locked::Failed) {
    int err = errno;
    if (!journalNames().empty())
      told.push_back(locked == Locked::Busy
                         ? dirPath + " is locked by " + lockHolder(dir) + "; its journals are left for the next start"
                         : dirPath + " cannot be locked (" + errorText(err) + "); its journals are left for the next start");
    closedir(entries);
    ::close(dir);
    return told;
  }
  std::vector<std::string> names = journalNames();
  closedir(entries);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) settle(dir, dirPath, name, told);
  ::close(dir);  // and its lock
  return told;
}

}  // namespace dos
