#include "platform/dos/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/files.h"

namespace dos {

namespace {

// ---------------------------------------------------------------------------
// The journal's file
// ---------------------------------------------------------------------------
//
// "mo-cfg journal 1\n", then one line of decimal and hex numbers:
//   device inode old-length old-checksum new-length new-checksum path-length
// then the target's path, its old text and the new text, back to back.

constexpr char kMagic[] = "mo-cfg journal 1\n";

// FNV-1a, 64 bits: enough to tell a complete text from a torn one.
std::uint64_t checksum(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// What a journal holds.
struct Record {
  dev_t device = 0;
  ino_t inode = 0;
  std::string target;
  std::string oldText;
  std::string newText;
};

std::string encode(const Record& r) {
  char line[200];
  std::snprintf(line, sizeof line, "%ju %ju %zu %016" PRIx64 " %zu %016" PRIx64 " %zu\n",
                static_cast<std::uintmax_t>(r.device), static_cast<std::uintmax_t>(r.inode),
                r.oldText.size(), checksum(r.oldText), r.newText.size(), checksum(r.newText),
                r.target.size());
  return kMagic + std::string(line) + r.target + r.oldText + r.newText;
}

// False when `data` is no complete journal (a save killed while writing it,
// before the file was touched).
bool decode(const std::string& data, Record& r) {
  std::size_t magic = sizeof kMagic - 1;
  if (data.compare(0, magic, kMagic) != 0) return false;
  std::size_t eol = data.find('\n', magic);
  if (eol == std::string::npos) return false;
  std::uintmax_t device, inode;
  std::size_t oldLength, newLength, pathLength;
  std::uint64_t oldSum, newSum;
  std::string line = data.substr(magic, eol - magic);
  if (std::sscanf(line.c_str(), "%ju %ju %zu %" SCNx64 " %zu %" SCNx64 " %zu", &device, &inode, &oldLength,
                  &oldSum, &newLength, &newSum, &pathLength) != 7)
    return false;
  std::size_t at = eol + 1;
  if (data.size() - at != pathLength + oldLength + newLength) return false;
  r.device = static_cast<dev_t>(device);
  r.inode = static_cast<ino_t>(inode);
  r.target = data.substr(at, pathLength);
  r.oldText = data.substr(at + pathLength, oldLength);
  r.newText = data.substr(at + pathLength + oldLength);
  return checksum(r.oldText) == oldSum && checksum(r.newText) == newSum && !r.target.empty() &&
         r.target[0] == '/';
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

// The state directory, opened; created (0700) when `create`. -1 when there
// is none, or when another user owns it or may write in it (their journals
// would be taken as the user's own).
int openStateDirectory(bool create) {
  std::string dir = journalDirectory();
  if (dir.empty()) return -1;
  if (create)
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
      std::string part = dir.substr(0, slash);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return -1;
      if (slash == std::string::npos) break;
    }
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// True when `text` may be what a save from `oldText` to `newText` left when
// it stopped: each byte the old one or the new one at its place (or a zero
// the reservation of the new length added), the length between the two.
bool isMixOf(const std::string& text, const std::string& oldText, const std::string& newText) {
  std::size_t n = text.size();
  if (n < std::min(oldText.size(), newText.size()) || n > std::max(oldText.size(), newText.size()))
    return false;
  for (std::size_t i = 0; i < n; ++i) {
    bool isNew = i < newText.size() && text[i] == newText[i];
    bool isOld = i < oldText.size() ? text[i] == oldText[i] : text[i] == 0;
    if (!isNew && !isOld) return false;
  }
  return true;
}

// Settles the journal `name` in the state directory `dir` (its path
// `dirPath`); adds what the user is to hear of to `told`.
void settle(int dir, const std::string& dirPath, const char* name, std::vector<std::string>& told) {
  std::string journalPath = dirPath + "/" + name;
  int jfd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (jfd < 0) return;
  struct stat js;
  std::string data;
  bool read = fstat(jfd, &js) == 0 && S_ISREG(js.st_mode) && js.st_size <= (off_t{1} << 30) &&
              readWhole(jfd, js.st_size, data);
  ::close(jfd);
  if (!read) return;
  Record r;
  if (!decode(data, r)) {
    unlinkat(dir, name, 0);  // never complete, so the file was never touched
    return;
  }
  // The old text stays in the journal, under a name no later start takes up.
  auto keep = [&](const std::string& why) {
    std::string kept = std::string(name) + ".kept";
    renameat(dir, name, dir, kept.c_str());
    told.push_back(r.target + " " + why + " since a save was interrupted; left as it is, its old text is in " +
                   dirPath + "/" + kept);
  };
  int fd = ::open(r.target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return keep("is gone");
    return keep("cannot be opened (" + errorText(errno) + ")");
  }
  struct stat st;
  std::string text;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != r.device || st.st_ino != r.inode) {
    ::close(fd);
    return keep("was replaced");
  }
  if (static_cast<std::size_t>(st.st_size) > std::max(r.oldText.size(), r.newText.size())) {
    ::close(fd);
    return keep("has changed");  // longer than the save could make it
  }
  if (!readWhole(fd, st.st_size, text)) {
    int err = errno;
    ::close(fd);
    return keep("cannot be read (" + errorText(err) + ")");
  }
  if (text == r.newText || text == r.oldText) {
    ::close(fd);
    unlinkat(dir, name, 0);
    return;
  }
  if (!isMixOf(text, r.oldText, r.newText)) {
    ::close(fd);
    return keep("has changed");
  }
  bool restored = writeAll(fd, r.oldText, 0) && ftruncate(fd, static_cast<off_t>(r.oldText.size())) == 0 &&
                  fsync(fd) == 0;
  int err = errno;
  ::close(fd);
  if (!restored) {
    told.push_back("cannot restore " + r.target + " after an interrupted save: " + errorText(err) +
                   "; its old text is in " + journalPath);
    return;
  }
  unlinkat(dir, name, 0);
  told.push_back("restored " + r.target + " as it was before an interrupted save");
}

}  // namespace

std::string journalDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/mo-cfg";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + (home[1] ? "/" : "") + ".local/state/mo-cfg";
  return "";
}

SaveResult writeJournal(const std::string& target, int, const struct stat& st, const std::string& oldText,
                        const std::string& newText, Journal& journal) {
  journal = Journal{};
  std::string dirPath = journalDirectory();
  int dir = openStateDirectory(true);
  if (dir < 0) return SaveResult::noJournal(errno, dirPath);
  char* absolute = realpath(target.c_str(), nullptr);
  if (!absolute) {
    int err = errno;
    ::close(dir);
    return SaveResult::noJournal(err, dirPath);
  }
  std::string data = encode({st.st_dev, st.st_ino, absolute, oldText, newText});
  std::free(absolute);
  std::string name = std::to_string(getpid()) + ".journal";
  int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  int err = errno;
  if (fd >= 0) {
    bool flushed = writeAll(fd, data, 0) && fsync(fd) == 0;
    err = errno;
    if (::close(fd) == 0 && flushed && fsync(dir) == 0)
      journal.path = dirPath + "/" + name;
    else {
      err = flushed ? errno : err;
      unlinkat(dir, name.c_str(), 0);
    }
  }
  ::close(dir);
  return journal.active() ? SaveResult{} : SaveResult::noJournal(err, dirPath);
}

void dropJournal(Journal& journal) {
  if (journal.active()) unlink(journal.path.c_str());
  releaseJournal(journal);
}

void releaseJournal(Journal& journal) {
  if (journal.fd >= 0) ::close(journal.fd);
  journal = Journal{};
}

std::string journalProblem(int err, const std::string& dir) {
  if (dir.empty()) return "no state directory for its rollback journal";
  std::string where = dir;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/' && home[1] &&
                                               where.compare(0, std::strlen(home), home) == 0 &&
                                               where[std::strlen(home)] == '/')
    where = "~" + where.substr(std::strlen(home));
  if (err == ENOSPC || err == EDQUOT) return "no room for its rollback journal in " + where;
  if (err == EACCES || err == EPERM || err == ENOTDIR || err == ELOOP || err == 0)
    return "no private directory for its rollback journal: " + where;
  return "cannot write its rollback journal in " + where + ": " + errorText(err);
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
  std::vector<std::string> names;
  while (dirent* e = readdir(entries)) {
    // "PID.journal"; a save of a process that still runs is its own affair.
    char* after = nullptr;
    long pid = std::strtol(e->d_name, &after, 10);
    if (e->d_name[0] < '1' || e->d_name[0] > '9' || std::strcmp(after, ".journal") != 0) continue;
    if (pid != getpid() && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
    names.push_back(e->d_name);
  }
  closedir(entries);
  for (const std::string& name : names) settle(dir, dirPath, name.c_str(), told);
  ::close(dir);
  return told;
}

}  // namespace dos
