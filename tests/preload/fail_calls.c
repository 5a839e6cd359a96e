/* A preloaded library that makes real file calls fail or slow, for the
 * tests of the saves. Set in the environment of the program under test:
 *
 *   FAIL_CALLS_PATH=TEXT    only calls on files whose path holds TEXT count
 *                           (descriptors by their /proc/self/fd link, names
 *                           made absolute against the current directory)
 *   FAIL_CALLS_FAIL=NAME:N:ERR
 *                           the Nth counted call of NAME fails with errno ERR
 *                           (a name like ENOSPC, or a number); N "*": every
 *                           counted call of NAME fails; NAME is one of
 *                           write pwrite fsync fdatasync ftruncate fallocate
 *                           posix_fallocate rename linkat fsetxattr openat
 *                           mkdirat flock (openat stands for every open,
 *                           mkdirat for mkdir too)
 *   FAIL_CALLS_KILL=NAME:N  the process kills itself (SIGKILL) at the Nth
 *                           counted call of NAME, before making it
 *   FAIL_CALLS_ARMED=PATH   calls count only while PATH exists
 *   FAIL_CALLS_LOG=PATH     each counted call adds a line "NAME" to PATH, the
 *                           one that fails "NAME failed", so that a test
 *                           knows which calls there are and that one failed
 *   FAIL_CALLS_SLOW_US=U    every counted call first sleeps U microseconds
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include "interpose.h"

static const char* pathFilter;
static char failName[32];
static long failAt;
static int failErrno;
static const char* armedPath;
static const char* logPath;
static long slowMicros;
static long calls;
static char killName[32];
static long killAt;
static long killCalls;

static const struct {
  const char* name;
  int value;
} errnoNames[] = {
    {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EIO", EIO},         {"EACCES", EACCES},
    {"EPERM", EPERM},   {"EROFS", EROFS},   {"ENOTSUP", ENOTSUP}, {"EXDEV", EXDEV},
    {"EBUSY", EBUSY},   {"EINTR", EINTR},   {"EFBIG", EFBIG},     {"ENOMEM", ENOMEM},
    {"ENOLCK", ENOLCK}, {"EINVAL", EINVAL},
};

__attribute__((constructor)) static void readSettings(void) {
  pathFilter = getenv("FAIL_CALLS_PATH");
  armedPath = getenv("FAIL_CALLS_ARMED");
  logPath = getenv("FAIL_CALLS_LOG");
  const char* slow = getenv("FAIL_CALLS_SLOW_US");
  if (slow) slowMicros = atol(slow);
  const char* killing = getenv("FAIL_CALLS_KILL");
  if (killing && sscanf(killing, "%31[^:]:%ld", killName, &killAt) != 2) killAt = 0;
  const char* fail = getenv("FAIL_CALLS_FAIL");
  char err[32], at[32];
  if (fail && sscanf(fail, "%31[^:]:%31[^:]:%31s", failName, at, err) == 3) {
    failAt = strcmp(at, "*") == 0 ? -1 : atol(at);
    failErrno = atoi(err);
    for (size_t i = 0; i < sizeof errnoNames / sizeof errnoNames[0]; ++i)
      if (strcmp(err, errnoNames[i].name) == 0) failErrno = errnoNames[i].value;
  }
}

static int holdsFilter(const char* path) { return pathFilter && path && strstr(path, pathFilter); }

static int fdMatches(int fd) {
  if (!pathFilter) return 0;
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n < 0) return 0;
  target[n] = 0;
  return holdsFilter(target);
}

static int pathMatches(int dirfd, const char* path) {
  if (!pathFilter || !path) return 0;
  if (path[0] == '/' || holdsFilter(path)) return holdsFilter(path);
  char base[PATH_MAX], full[2 * PATH_MAX + 2];
  if (dirfd == AT_FDCWD) {
    if (!getcwd(base, sizeof base)) return 0;
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    ssize_t n = readlink(link, base, sizeof base - 1);
    if (n < 0) return 0;
    base[n] = 0;
  }
  snprintf(full, sizeof full, "%s/%s", base, path);
  return holdsFilter(full);
}

/* Whether the call `name` on a counted file is to fail (errno then set). */
static int shouldFail(const char* name, int counted) {
  if (!counted) return 0;
  if (armedPath && access(armedPath, F_OK) != 0) return 0;
  if (slowMicros > 0) {
    struct timespec t = {slowMicros / 1000000, (slowMicros % 1000000) * 1000};
    nanosleep(&t, NULL);
  }
  if (strcmp(name, killName) == 0 && ++killCalls == killAt) kill(getpid(), SIGKILL);
  int fails = strcmp(name, failName) == 0 && (failAt < 0 || ++calls == failAt);
  if (logPath) {
    int saved = errno;
    FILE* log = fopen(logPath, "a");
    if (log) {
      fprintf(log, fails ? "%s failed\n" : "%s\n", name);
      fclose(log);
    }
    errno = saved;
  }
  if (fails) errno = failErrno;
  return fails;
}

ssize_t write(int fd, const void* data, size_t n) {
  REAL(write);
  if (shouldFail("write", fdMatches(fd))) return -1;
  return real(fd, data, n);
}

ssize_t pwrite(int fd, const void* data, size_t n, off_t offset) {
  REAL(pwrite);
  if (shouldFail("pwrite", fdMatches(fd))) return -1;
  return real(fd, data, n, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t n, off_t offset) {
  REAL(pwrite64);
  if (shouldFail("pwrite", fdMatches(fd))) return -1;
  return real(fd, data, n, offset);
}

int fsync(int fd) {
  REAL(fsync);
  if (shouldFail("fsync", fdMatches(fd))) return -1;
  return real(fd);
}

int fdatasync(int fd) {
  REAL(fdatasync);
  if (shouldFail("fdatasync", fdMatches(fd))) return -1;
  return real(fd);
}

int ftruncate(int fd, off_t length) {
  REAL(ftruncate);
  if (shouldFail("ftruncate", fdMatches(fd))) return -1;
  return real(fd, length);
}

int ftruncate64(int fd, off_t length) {
  REAL(ftruncate64);
  if (shouldFail("ftruncate", fdMatches(fd))) return -1;
  return real(fd, length);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
  REAL(fallocate);
  if (shouldFail("fallocate", fdMatches(fd))) return -1;
  return real(fd, mode, offset, length);
}

int posix_fallocate(int fd, off_t offset, off_t length) {
  REAL(posix_fallocate);
  if (shouldFail("posix_fallocate", fdMatches(fd))) return errno;
  return real(fd, offset, length);
}

int posix_fallocate64(int fd, off_t offset, off_t length) {
  REAL(posix_fallocate64);
  if (shouldFail("posix_fallocate", fdMatches(fd))) return errno;
  return real(fd, offset, length);
}

int flock(int fd, int operation) {
  REAL(flock);
  if (shouldFail("flock", fdMatches(fd))) return -1;
  return real(fd, operation);
}

int rename(const char* from, const char* to) {
  REAL(rename);
  if (shouldFail("rename", pathMatches(AT_FDCWD, from) || pathMatches(AT_FDCWD, to))) return -1;
  return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  REAL(renameat);
  if (shouldFail("rename", pathMatches(fromDir, from) || pathMatches(toDir, to))) return -1;
  return real(fromDir, from, toDir, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  REAL(linkat);
  if (shouldFail("linkat", pathMatches(toDir, to))) return -1;
  return real(fromDir, from, toDir, to, flags);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  REAL(fsetxattr);
  if (shouldFail("fsetxattr", fdMatches(fd))) return -1;
  return real(fd, name, value, size, flags);
}

int mkdir(const char* path, mode_t mode) {
  REAL(mkdir);
  if (shouldFail("mkdirat", pathMatches(AT_FDCWD, path))) return -1;
  return real(path, mode);
}

int mkdirat(int dir, const char* path, mode_t mode) {
  REAL(mkdirat);
  if (shouldFail("mkdirat", pathMatches(dir, path))) return -1;
  return real(dir, path, mode);
}

int open(const char* path, int flags, ...) {
  REAL(open);
  OPEN_MODE(flags, flags);
  if (shouldFail("openat", pathMatches(AT_FDCWD, path))) return -1;
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  REAL(open64);
  OPEN_MODE(flags, flags);
  if (shouldFail("openat", pathMatches(AT_FDCWD, path))) return -1;
  return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  REAL(openat);
  OPEN_MODE(flags, flags);
  if (shouldFail("openat", pathMatches(dir, path))) return -1;
  return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  REAL(openat64);
  OPEN_MODE(flags, flags);
  if (shouldFail("openat", pathMatches(dir, path))) return -1;
  return real(dir, path, flags, mode);
}
