// mo-cfg-save-bench: how long a save of MO.KEY takes on each of its two
// paths, through the program's own file services on a real file system.
//
// By rename: the user's own file with one name, in a writable directory.
// In place: the same file with a second hard link, which only a rewrite in
// place keeps; its rollback journal goes to a state directory on the same
// file system. Every save writes the whole text of a full MO.KEY (72
// bindings) and flushes it to the disk, as the program does. Prints the
// median and the spread of each, and the ratio of in place to rename.
//
// Then the part of an in-place save that tells a journal's file apart and
// its save alive, timed apart from it with the very calls the save makes on
// the same file system: the file's birth time (statx) and inode generation
// (FS_IOC_GETVERSION), the locks on the journal and, while it is made, on
// its directory (flock), and the mark before the writes to the file
// (futimens); printed beside the in-place save it is part of. And what every
// save does first so as to lose no other program's save: the save lock, the
// file's stamp and a read of what it holds, beside the save by rename.
//
//   mo-cfg-save-bench [--runs N] [--dir DIRECTORY]
//
// DIRECTORY (default: the current one) should be on the file system to
// measure; a scratch directory is made in it and removed afterwards.
#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/file_lock.h"
#include "platform/dos/files.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The text of a full MO.KEY: two lines for each of 72 functions.
std::string fullKeyFile(int version) {
  std::string text;
  for (int f = 0; f < 72; ++f) text += std::to_string(1200 + (f + version) % 90) + "\nCTRL-F" + std::to_string(f % 10 + 1) + "\n";
  return text;
}

// One save of `text` to `path`, in milliseconds; negative when it failed.
double timedSave(const std::string& path, const std::string& text) {
  auto start = Clock::now();
  dos::File* f = dos::open(path.c_str(), "w");
  if (!f) return -1;
  dos::write(f, text.data(), text.size());
  bool saved = dos::close(f).saved();
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return saved ? ms : -1;
}

struct Figure {
  double median = 0, low = 0, high = 0;  // the median and the 10th and 90th percentiles
};

Figure measure(const std::string& path, int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    double t = timedSave(path, fullKeyFile(i));
    if (t < 0) {
      std::fprintf(stderr, "mo-cfg-save-bench: save of %s failed: %s\n", path.c_str(), std::strerror(errno));
      std::exit(1);
    }
    ms.push_back(t);
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() / 10], ms[ms.size() * 9 / 10]};
}

// The identity and lock calls of one in-place save of `target`, with a
// journal-like file in the state directory `dir`, in milliseconds.
double timedIdentityAndLock(const std::string& target, const std::string& dir) {
  int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string named = dir + "/bench.journal";
  int jfd = ::open(named.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || dirFd < 0 || jfd < 0) return -1;
  auto start = Clock::now();
  struct statx sx;
  statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx);
  int generation = 0;
  ioctl(fd, FS_IOC_GETVERSION, &generation);
  bool ok = flock(dirFd, LOCK_SH) == 0 && flock(jfd, LOCK_EX | LOCK_NB) == 0 && flock(dirFd, LOCK_UN) == 0;
  struct timespec now;
  for (int mark = 0; mark < 3; ++mark) clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  ok = futimens(jfd, nullptr) == 0 && ok;  // one mark: the three writes follow it at once
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  ::close(jfd);
  ::close(dirFd);
  ::close(fd);
  unlink(named.c_str());
  return ok ? ms : -1;
}

Figure measureIdentityAndLock(const std::string& target, const std::string& dir, int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    double t = timedIdentityAndLock(target, dir);
    if (t < 0) {
      std::fprintf(stderr, "mo-cfg-save-bench: identity and lock calls failed: %s\n", std::strerror(errno));
      std::exit(1);
    }
    ms.push_back(t);
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() / 10], ms[ms.size() * 9 / 10]};
}

// What a save does before it writes, to lose no other program's save: the
// file's lock, its stamp, and (where the stamp may not show a change, as
// after a save a moment ago) a read of what it holds; in milliseconds.
double timedLostUpdateCheck(const std::string& path) {
  auto start = Clock::now();
  dos::SaveLock lock({path});
  dos::FileStamp stamp = dos::stampOf(path);
  dos::File* f = dos::open(path.c_str(), "r");
  long bytes = 0;
  while (f && dos::getc(f) != dos::kEof) ++bytes;
  if (f) dos::close(f);
  lock.release();
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return lock.why().empty() && stamp.exists && bytes > 0 ? ms : -1;
}

Figure measureLostUpdateCheck(const std::string& path, int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    double t = timedLostUpdateCheck(path);
    if (t < 0) {
      std::fprintf(stderr, "mo-cfg-save-bench: the lock and look before a save failed\n");
      std::exit(1);
    }
    ms.push_back(t);
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() / 10], ms[ms.size() * 9 / 10]};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 200;
  std::string base = ".";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(10, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--dir") == 0) base = argv[i + 1];
  }
  std::string scratch = (fs::absolute(base) / "mo-cfg-save-bench.XXXXXX").string();
  if (!mkdtemp(scratch.data())) {
    std::perror("mo-cfg-save-bench: mkdtemp");
    return 1;
  }
  fs::create_directory(scratch + "/rename");
  fs::create_directory(scratch + "/inplace");
  std::string renamed = scratch + "/rename/MO.KEY", inPlace = scratch + "/inplace/MO.KEY";
  timedSave(renamed, fullKeyFile(0));
  timedSave(inPlace, fullKeyFile(0));
  fs::create_hard_link(inPlace, scratch + "/inplace/second-name");

  setenv("XDG_STATE_HOME", (scratch + "/state").c_str(), 1);
  Figure byRename = measure(renamed, runs);
  Figure journalled = measure(inPlace, runs);
  Figure identity = measureIdentityAndLock(inPlace, scratch + "/state/mo-cfg", runs);
  Figure check = measureLostUpdateCheck(renamed, runs);
  fs::remove_all(scratch);

  std::printf("mo-cfg save benchmark: %d saves each of a %zu-byte MO.KEY in %s\n", runs, fullKeyFile(0).size() + 144,
              fs::absolute(base).c_str());
  std::printf("%-36s %10s %10s %10s\n", "path", "median ms", "p10 ms", "p90 ms");
  auto row = [](const char* what, const Figure& f) {
    std::printf("%-36s %10.3f %10.3f %10.3f\n", what, f.median, f.low, f.high);
  };
  row("by rename", byRename);
  row("in place, journal included", journalled);
  row("identity and lock calls of one", identity);
  row("save lock, stamp and look again", check);
  std::printf("in place (journal included) / rename: %.2f\n", journalled.median / byRename.median);
  std::printf("identity and lock / in place: %.1f %%\n", 100 * identity.median / journalled.median);
  std::printf("save lock and look again / rename: %.1f %%\n", 100 * check.median / byRename.median);
  return 0;
}
