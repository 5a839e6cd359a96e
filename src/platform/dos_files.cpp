#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/pc.h"

namespace dos {

struct File {
  int fd = -1;
  bool writing = false;
  bool at_eof = false;       // a read found no more data
  bool ended = false;        // a Ctrl-Z was returned: nothing more is read
  int error = 0;             // first errno of a failed write
  std::string name;          // the path as given
  std::string target;        // writing: the file to replace on close
  std::string temp;          // writing: the new file beside it
  mode_t mode = 0;           // writing: permission bits for the new file
  char buffer[4096];
  std::size_t have = 0;
  std::size_t next = 0;
};

namespace {

std::map<Op, std::pair<int, int>> faults;  // op -> (errno, count)

// Streams opened for writing and not yet closed: an abort at the
// critical-error box removes their new files, so the program ends leaving
// every old file as it was and no half-written file beside it.
std::set<File*> writingStreams;

// DOS's own handler, in force until the program installs its own and while
// the shell runs a child: it answers abort, which ends the program (the
// terminal put back, exit status 1). No file is left half-written.
int dosDefaultHandler(int code) {
  (void)code;
  return 2;
}

CriticalHandler criticalVector = dosDefaultHandler;

mode_t currentUmask() {
  mode_t m = umask(0);
  umask(m);
  return m;
}

File* openForReading(const char* path) {
  int fd = -1;
  if (!withRetry(Op::Open, [&] { return (fd = ::open(path, O_RDONLY | O_CLOEXEC)) >= 0; }))
    return nullptr;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return nullptr;
  }
  auto* f = new File;
  f->fd = fd;
  f->name = path;
  return f;
}

File* openForWriting(const char* path) {
  std::string target = path;
  char resolved[PATH_MAX];
  struct stat st;
  mode_t mode = 0666 & ~currentUmask();
  if (!withRetry(Op::Open, [&] {
        if (lstat(path, &st) != 0) return errno == ENOENT;
        if (S_ISLNK(st.st_mode) && realpath(path, resolved)) target = resolved;
        if (stat(target.c_str(), &st) != 0) return false;
        if (S_ISDIR(st.st_mode)) {
          errno = EISDIR;
          return false;
        }
        // The file must be writable as it stands: a save never replaces a
        // file the user could not have overwritten.
        if (access(target.c_str(), W_OK) != 0) return false;
        mode = st.st_mode & 07777;
        return true;
      }))
    return nullptr;

  std::string dir = ".", base = target;
  if (auto slash = target.rfind('/'); slash != std::string::npos) {
    dir = slash == 0 ? "/" : target.substr(0, slash);
    base = target.substr(slash + 1);
  }
  std::string temp = (dir == "/" ? "" : dir) + "/." + base + ".XXXXXX";
  int fd = -1;
  if (!withRetry(Op::Open, [&] {
        std::string pattern = temp;
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return false;
        temp = pattern;
        return true;
      }))
    return nullptr;
  auto* f = new File;
  f->fd = fd;
  f->writing = true;
  f->name = path;
  f->target = target;
  f->temp = temp;
  f->mode = mode;
  writingStreams.insert(f);
  return f;
}

bool writeAll(File* f, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t done = 0;
    bool ok = withRetry(Op::Write, [&] {
      done = ::write(f->fd, data, n);
      if (done == 0) errno = ENOSPC;
      return done > 0;
    });
    if (!ok) return false;
    data += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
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
      f->at_eof = true;
      return kEof;
    }
    if (f->next == f->have) {
      ssize_t n = 0;
      bool ok = withRetry(Op::Read, [&] { return (n = ::read(f->fd, f->buffer, sizeof f->buffer)) >= 0; });
      if (!ok || n == 0) {
        f->at_eof = true;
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

bool eof(const File* f) { return f->at_eof; }

int seek(File* f, long offset) {
  if (offset < 0 || lseek(f->fd, offset, SEEK_SET) < 0) return -1;
  f->have = f->next = 0;
  f->at_eof = f->ended = false;
  return 0;
}

int write(File* f, const char* data, std::size_t n) {
  if (f->error) return -1;
  std::string text;
  text.reserve(n + 8);
  for (std::size_t i = 0; i < n; ++i) {
    if (data[i] == '\n') text += '\r';
    text += data[i];
  }
  if (!writeAll(f, text.data(), text.size())) {
    f->error = errno ? errno : EIO;
    return -1;
  }
  return 0;
}

int close(File* f) {
  if (!f) return -1;
  int result = 0;
  if (f->writing) {
    int err = f->error;
    if (!err && !withRetry(Op::Close, [&] { return fchmod(f->fd, f->mode) == 0 && fsync(f->fd) == 0; }))
      err = errno;
    if (::close(f->fd) != 0 && !err) err = errno;
    if (!err && !withRetry(Op::Close, [&] { return rename(f->temp.c_str(), f->target.c_str()) == 0; }))
      err = errno;
    if (err) {
      unlink(f->temp.c_str());
      errno = err;
      result = -1;
    }
  } else {
    ::close(f->fd);
  }
  writingStreams.erase(f);
  delete f;
  return result;
}

const std::string& path(const File* f) { return f->name; }

namespace {

// Calls `each` with the name and type (DT_...) of each entry of directory
// `dir` until it returns false. False, errno set, when the directory cannot
// be opened.
template <typename Each>
bool forEachEntry(const char* dir, Each each) {
#ifdef __linux__
  // With a small buffer of its own: the C library's directory stream takes
  // 32 KiB of heap, which stays resident after the search.
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(dirent64) char buffer[4096];
  for (ssize_t n; (n = getdents64(fd, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const dirent64* e = reinterpret_cast<const dirent64*>(buffer + at);
      at += e->d_reclen;
      if (!each(e->d_name, e->d_type)) {
        ::close(fd);
        return true;
      }
    }
  }
  ::close(fd);
#else
  DIR* dp = opendir(dir);
  if (!dp) return false;
  while (dirent* e = readdir(dp))
    if (!each(e->d_name, e->d_type)) break;
  closedir(dp);
#endif
  return true;
}

}  // namespace

bool findFileNoCase(const std::string& dir, const std::string& name, std::string& onDisk) {
  std::vector<std::string> found;
  if (findFilesNoCase({dir}, {name}, found)[0] < 0) return false;
  onDisk = found[0];
  return true;
}

std::vector<int> findFilesNoCase(const std::vector<std::string>& dirs,
                                 const std::vector<std::string>& names,
                                 std::vector<std::string>& onDisk) {
  std::vector<int> where(names.size(), -1);
  onDisk.assign(names.size(), "");
  std::size_t wanted = 0;
  for (const std::string& name : names) wanted += !name.empty();
  std::set<std::pair<dev_t, ino_t>> seen;  // directories already looked in
  for (std::size_t d = 0; d < dirs.size() && wanted > 0; ++d) {
    const std::string& dir = dirs[d].empty() ? "." : dirs[d];
    std::string prefix = dir.back() == '/' ? dir : dir + "/";
    // What this directory holds of the names still wanted: a retry after a
    // device error starts the directory afresh.
    std::vector<std::pair<std::size_t, std::string>> here;
    std::pair<dev_t, ino_t> id;
    bool isDir = false;
    bool looked = withRetry(Op::Search, [&] {
      here.clear();
      struct stat st;
      if (stat(dir.c_str(), &st) != 0) return deviceErrorCode(errno) < 0;
      if (!S_ISDIR(st.st_mode) || seen.count({st.st_dev, st.st_ino})) return true;
      id = {st.st_dev, st.st_ino};
      isDir = true;
      // Exact names first: a look-up each, no directory read.
      std::vector<std::size_t> rest;
      for (std::size_t n = 0; n < names.size(); ++n) {
        if (where[n] >= 0 || names[n].empty()) continue;
        if (stat((prefix + names[n]).c_str(), &st) == 0) {
          if (S_ISREG(st.st_mode)) {
            here.push_back({n, names[n]});
            continue;
          }
        } else if (deviceErrorCode(errno) >= 0) {
          return false;
        }
        rest.push_back(n);
      }
      if (rest.empty()) return true;
      // Then one pass over the directory for every name still wanted.
      return forEachEntry(dir.c_str(), [&](const char* entry, unsigned char type) {
        for (auto n = rest.begin(); n != rest.end(); ++n) {
          if (strcasecmp(entry, names[*n].c_str()) != 0) continue;
          bool regular = type == DT_REG;
          if (type == DT_LNK || type == DT_UNKNOWN)
            regular = stat((prefix + entry).c_str(), &st) == 0 && S_ISREG(st.st_mode);
          if (!regular) continue;
          here.push_back({*n, entry});
          rest.erase(n);
          break;
        }
        return !rest.empty();
      }) || deviceErrorCode(errno) < 0;
    });
    if (looked && isDir) seen.insert(id);
    for (auto& [n, name] : here) {
      where[n] = static_cast<int>(d);
      onDisk[n] = std::move(name);
      --wanted;
    }
  }
  return where;
}

// ---------------------------------------------------------------------------
// Critical-error vector
// ---------------------------------------------------------------------------

CriticalHandler getCriticalVector() { return criticalVector; }

void setCriticalVector(CriticalHandler handler) {
  criticalVector = handler ? handler : dosDefaultHandler;
}

int deviceErrorCode(int err) {
  switch (err) {
    case EROFS: return 0;
    case ENXIO:
    case ENODEV: return 1;
    case ENOMEDIUM:
    case ETIMEDOUT:
    case EHOSTDOWN: return 2;
    case EIO: return 8;
    default: return -1;
  }
}

bool retryAfterDeviceError(int err) {
  int code = deviceErrorCode(err);
  if (code < 0) return false;
  if (criticalVector(code) == 1) return true;
  for (File* f : writingStreams) unlink(f->temp.c_str());
  writingStreams.clear();
  pc::exitProgram(1);
}

// ---------------------------------------------------------------------------
// Fault injection
// ---------------------------------------------------------------------------

void injectFault(Op op, int err, int count) { faults[op] = {err, count}; }

int takeFault(Op op) {
  auto it = faults.find(op);
  if (it == faults.end() || it->second.second <= 0) return 0;
  int err = it->second.first;
  if (--it->second.second == 0) faults.erase(it);
  return err;
}

void clearFaults() { faults.clear(); }

}  // namespace dos
