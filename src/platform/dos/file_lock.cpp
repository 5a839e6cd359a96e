#include "platform/dos/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/dos/dos_state.h"

namespace dos {

namespace {

using Key = std::pair<unsigned long long, unsigned long long>;

// How long a save waits for another run's lock: its saves take milliseconds.
constexpr long kWaitMs = 10000;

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

// flock(LOCK_EX) on `fd`, waiting up to kWaitMs for another holder.
bool lockWaiting(int fd) {
  long waited = 0;
  for (long pause = 1;; pause = std::min(pause * 2, 20L)) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited >= kWaitMs) {
      errno = EWOULDBLOCK;
      return false;
    }
    struct timespec t = {0, pause * 1000000L};
    nanosleep(&t, nullptr);
    waited += pause;
  }
}

// What a lock is taken on: an open directory or file, by its key.
struct LockTarget {
  Key key;
  int fd = -1;
  std::string file;  // a file locked in place of its directory; empty for a directory
};

// The directory of the file `path` names, opened; else the file itself;
// fd -1 when neither can be opened.
LockTarget openTarget(const std::string& path) {
  LockTarget t;
  std::string file = followedPath(path);
  int fd = ::open(directoryOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    t.file = file;
  }
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || (!t.file.empty() && !S_ISREG(st.st_mode))) {
    if (fd >= 0) ::close(fd);
    return {};
  }
  t.fd = fd;
  t.key = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  return t;
}

// Locks `t`; for a file, until its name still holds the file locked (a save
// may have put a new file in its place meanwhile). False when the wait ran
// out.
bool lockTarget(LockTarget& t) {
  for (;;) {
    if (!lockWaiting(t.fd)) return false;
    if (t.file.empty()) return true;
    FileStamp now = stampOf(t.file);
    if (!now.exists || Key{now.device, now.inode} == t.key) return true;
    ::close(t.fd);
    t = openTarget(t.file);
    if (t.fd < 0) return true;  // gone: nothing left to lock
  }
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
  std::vector<LockTarget> targets;
  for (const std::string& path : paths) {
    LockTarget t = openTarget(path);
    if (t.fd < 0) continue;  // nothing to lock it by: the save goes on without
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
    if (held_ && !lockTarget(t)) {
      held_ = false;
      why_ = errno == EWOULDBLOCK ? "another program holds its lock" : "its lock cannot be taken";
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
