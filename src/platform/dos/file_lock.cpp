#include "platform/dos/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/dos/dos_state.h"
#include "platform/dos/lock_wait.h"
#include "platform/dos/save_result.h"

namespace dos {

namespace {

using Key = std::pair<unsigned long long, unsigned long long>;

std::string directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name that holds (or, for a dangling link, will hold) the file `path`
// names: its links followed, as far as they can be read.
std::string followedPath(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    char link[PATH_MAX];
    ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
    if (n <= 0) break;
    link[n] = 0;
    std::string dir = directoryOf(target);
    target = link[0] == '/' ? std::string(link) : (dir == "/" ? "" : dir) + "/" + link;
  }
  return target;
}

HeldLock* heldLock(const Key& key) {
  for (HeldLock& h : dosState.saveLocks)
    if (h.device == key.first && h.inode == key.second) return &h;
  return nullptr;
}

// What a lock is taken on: an open directory or file, by its key.
struct LockTarget {
  Key key;
  int fd = -1;
  std::string file;  // a file locked in place of its directory; empty for a directory
  std::string name;  // the directory or file locked; with fd -1, the directory that could not be
  int error = 0;     // with fd -1: why the directory could not be opened
};

// The directory of the file `path` names, opened; else the file itself;
// fd -1 when neither can be opened.
LockTarget openTarget(const std::string& path) {
  LockTarget t;
  std::string file = followedPath(path);
  if (file.empty() || file[0] != '/') {  // named from the root in what the user is told
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) file = std::string(cwd) + (cwd[1] ? "/" : "") + file;
  }
  t.name = directoryOf(file);
  int fd = ::open(t.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    t.error = errno;
    fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    t.file = file;
  }
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || (!t.file.empty() && !S_ISREG(st.st_mode))) {
    if (fd >= 0) ::close(fd);
    return {{}, -1, {}, t.name, t.error};
  }
  if (!t.file.empty()) t.name = file;
  t.fd = fd;
  t.key = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  return t;
}

// Locks `t`; for a file, until its name still holds the file locked (a save
// may have put a new file in its place meanwhile).
Locked lockTarget(LockTarget& t) {
  for (;;) {
    Locked l = lockWithin(t.fd, LOCK_EX, kLockWaitMs, "the lock of " + t.name);
    if (l != Locked::Taken || t.file.empty()) return l;
    FileStamp now = stampOf(t.file);
    if (!now.exists || Key{now.device, now.inode} == t.key) return l;
    ::close(t.fd);
    t = openTarget(t.file);
    if (t.fd < 0) return Locked::Taken;  // gone: nothing left to lock
  }
}

// Whether the user is yet to hear that `place` (a path, or the device and
// inode of one) cannot be locked; from now on, told.
bool firstTold(const std::string& place) {
  auto& told = dosState.toldNoLocks;
  if (std::find(told.begin(), told.end(), place) != told.end()) return false;
  told.push_back(place);
  return true;
}

}  // namespace

FileStamp stampOf(const std::string& path) {
  struct stat st;
  FileStamp s;
  if (stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.device = static_cast<unsigned long long>(st.st_dev);
  s.inode = static_cast<unsigned long long>(st.st_ino);
  s.size = static_cast<long long>(st.st_size);
  s.mtimeSec = st.st_mtim.tv_sec;
  s.mtimeNsec = st.st_mtim.tv_nsec;
  s.ctimeSec = st.st_ctim.tv_sec;
  s.ctimeNsec = st.st_ctim.tv_nsec;
  return s;
}

bool settledAt(const FileStamp& stamp, long long takenSec) {
  return !stamp.exists || takenSec - stamp.ctimeSec >= 2;
}

SaveLock::SaveLock(const std::vector<std::string>& paths) {
  constexpr char kMayBeLost[] = ": another program's save in the same instant could be lost";
  auto note = [&](const std::string& text) { notice_ += (notice_.empty() ? "" : "\n") + text + kMayBeLost; };
  std::vector<LockTarget> targets;
  for (const std::string& path : paths) {
    LockTarget t = openTarget(path);
    if (t.fd < 0) {
      // Nothing to lock it by: the save goes on without, and says so.
      if (t.error != 0 && firstTold(t.name))
        note(t.name + " cannot be opened to lock it (" + errorText(t.error) + ")");
      continue;
    }
    bool known = heldLock(t.key) ||
                 std::any_of(targets.begin(), targets.end(), [&](const LockTarget& o) { return o.key == t.key; });
    if (known) {
      ::close(t.fd);
      if (HeldLock* h = heldLock(t.key);
          h && std::find(taken_.begin(), taken_.end(), t.key) == taken_.end()) {
        ++h->holders;
        taken_.push_back(t.key);
      }
      continue;
    }
    targets.push_back(t);
  }
  // One order for every run, so that two runs locking the same two never
  // wait for each other.
  std::sort(targets.begin(), targets.end(), [](const LockTarget& a, const LockTarget& b) { return a.key < b.key; });
  held_ = true;
  for (LockTarget& t : targets) {
    if (held_) {
      std::string name = t.name;
      Key key = t.key;
      switch (lockTarget(t)) {
        case Locked::Taken: break;
        case Locked::NoLocks:
          // The look again before the write is all there is here.
          if (firstTold(std::to_string(key.first) + ":" + std::to_string(key.second)))
            note("locks are not available on " + name);
          ::close(t.fd);
          t.fd = -1;
          break;
        case Locked::Busy:
          held_ = false;
          why_ = lockHolder(t.fd) + " holds the lock of " + t.name;
          break;
        case Locked::Failed:
          held_ = false;
          why_ = "the lock of " + t.name + " cannot be taken (" + errorText(errno) + ")";
          break;
      }
    }
    if (!held_ || t.fd < 0) {
      if (t.fd >= 0) ::close(t.fd);
      continue;
    }
    dosState.saveLocks.push_back({t.key.first, t.key.second, t.fd, 1});
    taken_.push_back(t.key);
  }
  if (!held_) release();
}

SaveLock::~SaveLock() { release(); }

void SaveLock::release() {
  for (const Key& key : taken_) {
    HeldLock* h = heldLock(key);
    if (!h || --h->holders > 0) continue;
    ::close(h->fd);  // the lock goes with the last descriptor
    dosState.saveLocks.erase(dosState.saveLocks.begin() + (h - dosState.saveLocks.data()));
  }
  taken_.clear();
}

}  // namespace dos
