/* A preloaded library that records what a program does to the files under
 * one directory, for the crash-state tests (tests/crash): every change of
 * a file's data or of a directory's entries, and every flush, in the order
 * the program made them. Set in the environment of the program:
 *
 *   RECORD_CALLS_ROOT=DIR   only calls on paths under DIR (absolute, no
 *                           symbolic link in it) are recorded
 *   RECORD_CALLS_LOG=PATH   the record: one line per call that succeeded
 *   RECORD_CALLS_SKIP=NAME:TEXT:N
 *                           the Nth fsync or fdatasync (NAME) of a file
 *                           whose path holds TEXT is not made: it returns 0
 *                           and is not recorded (a flush taken out, to show
 *                           that the tests find what that leaves)
 *   RECORD_CALLS_NO_TMPFILE=1
 *                           an open with O_TMPFILE fails (EOPNOTSUPP), as on
 *                           a file system without unnamed files
 *
 * The lines, inodes in decimal, names with '%', space and control bytes
 * written as %XX:
 *
 *   create DIR NAME INODE MODE    a new regular file DIR/NAME
 *   tmpfile INODE MODE            a new file without a name (O_TMPFILE)
 *   mkdir DIR NAME INODE MODE     a new directory
 *   link INODE DIR NAME           a new name for the file INODE
 *   rename FROMDIR FROM TODIR TO INODE
 *   unlink DIR NAME               (rmdir too)
 *   write INODE OFFSET HEX        bytes written at OFFSET
 *   truncate INODE LENGTH
 *   allocate INODE OFFSET LENGTH  space reserved (the length may grow)
 *   mode INODE MODE               permissions changed
 *   fsync INODE                   of a file or a directory
 *   fdatasync INODE
 *   sync                          everything flushed
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include "interpose.h"

static const char* root;
static size_t rootLength;
static const char* logPath;
static int logFd = -1;
static char skipName[32];
static char skipText[256];
static long skipAt;
static long skipCalls;
static int noTmpfile;

__attribute__((constructor)) static void readSettings(void) {
  root = getenv("RECORD_CALLS_ROOT");
  if (root) rootLength = strlen(root);
  logPath = getenv("RECORD_CALLS_LOG");
  const char* skip = getenv("RECORD_CALLS_SKIP");
  noTmpfile = getenv("RECORD_CALLS_NO_TMPFILE") != NULL;
  if (skip && sscanf(skip, "%31[^:]:%255[^:]:%ld", skipName, skipText, &skipAt) != 3) skipAt = 0;
}

/* ------------------------------------------------------------------ paths */

static int underRoot(const char* path) {
  return root && strncmp(path, root, rootLength) == 0 && (path[rootLength] == '/' || path[rootLength] == 0);
}

/* The path `fd` is open on; empty when it cannot be read. */
static void pathOfFd(int fd, char* out, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, out, size - 1);
  out[n > 0 ? n : 0] = 0;
}

/* `path` made absolute against `dir` (a descriptor, or AT_FDCWD). */
static void absolute(int dir, const char* path, char* out, size_t size) {
  if (path[0] == '/') {
    snprintf(out, size, "%s", path);
    return;
  }
  char base[PATH_MAX];
  if (dir == AT_FDCWD) {
    if (!getcwd(base, sizeof base)) base[0] = 0;
  } else {
    pathOfFd(dir, base, sizeof base);
  }
  snprintf(out, size, "%s/%s", base, path);
}

/* The inode of the directory that holds `full`, and its last component
 * (escaped) in `name`. 0 when the directory cannot be looked at. */
static unsigned long long parentOf(const char* full, char* name, size_t size) {
  char dir[PATH_MAX];
  snprintf(dir, sizeof dir, "%s", full);
  size_t n = strlen(dir);
  while (n > 1 && dir[n - 1] == '/') dir[--n] = 0;
  char* slash = strrchr(dir, '/');
  if (!slash) return 0;
  const char* last = slash + 1;
  size_t at = 0;
  for (; *last && at + 4 < size; ++last) {
    unsigned char c = (unsigned char)*last;
    if (c <= ' ' || c == '%' || c >= 127)
      at += (size_t)snprintf(name + at, size - at, "%%%02X", c);
    else
      name[at++] = (char)c;
  }
  name[at] = 0;
  if (slash == dir)
    slash[1] = 0;
  else
    *slash = 0;
  struct stat st;
  return stat(dir, &st) == 0 ? (unsigned long long)st.st_ino : 0;
}

/* ------------------------------------------------------------------ the record */

/* The record, opened at its first line: a program that changes its user
 * before it starts the one recorded (setpriv) has none. */
static int logFile(void) {
  if (logFd < 0 && logPath)
    logFd = (int)syscall(SYS_openat, AT_FDCWD, logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  return logFd;
}

static void record(const char* format, ...) {
  if (logFile() < 0) return;
  char line[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0 && (size_t)n < sizeof line) {
    int saved = errno;
    syscall(SYS_write, logFd, line, (size_t)n);
    errno = saved;
  }
}

/* The inode of `fd` when its file is under the root, else 0. */
static unsigned long long recordedInode(int fd, struct stat* st) {
  if (!root || !logPath) return 0;
  char path[PATH_MAX];
  pathOfFd(fd, path, sizeof path);
  if (!underRoot(path) || fstat(fd, st) != 0) return 0;
  return (unsigned long long)st->st_ino;
}

static void recordWrite(int fd, const void* data, size_t n, off_t offset) {
  struct stat st;
  unsigned long long ino = recordedInode(fd, &st);
  if (!ino || n == 0) return;
  int saved = errno;
  size_t size = 64 + 2 * n;
  char* line = malloc(size);
  if (line) {
    int at = snprintf(line, size, "write %llu %lld ", ino, (long long)offset);
    static const char hex[] = "0123456789abcdef";
    const unsigned char* bytes = data;
    for (size_t i = 0; i < n; ++i) {
      line[at++] = hex[bytes[i] >> 4];
      line[at++] = hex[bytes[i] & 15];
    }
    line[at++] = '\n';
    syscall(SYS_write, logFile(), line, (size_t)at);
    free(line);
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & (O_SYNC | O_DSYNC))) record("fsync %llu\n", ino);
  errno = saved;
}

/* An open that may create or truncate: what it did, once it succeeded. */
static void recordOpen(int fd, int flags, mode_t mode, int existed, const char* full) {
  struct stat st;
  if (fd < 0 || !underRoot(full) || fstat(fd, &st) != 0) return;
  int saved = errno;
  if ((flags & __O_TMPFILE) == __O_TMPFILE) {
    record("tmpfile %llu %o\n", (unsigned long long)st.st_ino, mode & 07777);
  } else if ((flags & O_CREAT) && !existed) {
    char name[PATH_MAX];
    unsigned long long dir = parentOf(full, name, sizeof name);
    record("create %llu %s %llu %o\n", dir, name, (unsigned long long)st.st_ino, st.st_mode & 07777);
  } else if ((flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY && S_ISREG(st.st_mode)) {
    record("truncate %llu 0\n", (unsigned long long)st.st_ino);
  }
  errno = saved;
}

static int exists(const char* full) {
  struct stat st;
  return lstat(full, &st) == 0;
}

/* ------------------------------------------------------------------ opens */

static int opening(int dir, const char* path, int flags, mode_t mode, int (*call)(int, const char*, int, ...)) {
  if (noTmpfile && (flags & __O_TMPFILE) == __O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  char full[PATH_MAX];
  int watched = root && logPath && (flags & (O_CREAT | O_TRUNC | __O_TMPFILE));
  int existed = 0;
  if (watched) {
    absolute(dir, path, full, sizeof full);
    existed = exists(full);
  }
  int fd = call(dir, path, flags, mode);
  if (watched) recordOpen(fd, flags, mode, existed, full);
  return fd;
}

static int realOpenat(int dir, const char* path, int flags, ...) {
  REAL(openat);
  OPEN_MODE(flags, flags);
  return real(dir, path, flags, mode);
}

static int realOpenat64(int dir, const char* path, int flags, ...) {
  REAL(openat64);
  OPEN_MODE(flags, flags);
  return real(dir, path, flags, mode);
}

int open(const char* path, int flags, ...) {
  OPEN_MODE(flags, flags);
  return opening(AT_FDCWD, path, flags, mode, realOpenat);
}

int open64(const char* path, int flags, ...) {
  OPEN_MODE(flags, flags);
  return opening(AT_FDCWD, path, flags, mode, realOpenat64);
}

int openat(int dir, const char* path, int flags, ...) {
  OPEN_MODE(flags, flags);
  return opening(dir, path, flags, mode, realOpenat);
}

int openat64(int dir, const char* path, int flags, ...) {
  OPEN_MODE(flags, flags);
  return opening(dir, path, flags, mode, realOpenat64);
}

int creat(const char* path, mode_t mode) {
  return opening(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode, realOpenat);
}

/* mkostemp opens inside the C library, where no interposition reaches. */
static int madeTemp(int fd, const char* pattern) {
  if (fd >= 0 && root && logPath) {
    char full[PATH_MAX];
    absolute(AT_FDCWD, pattern, full, sizeof full);
    recordOpen(fd, O_CREAT | O_EXCL | O_RDWR, 0600, 0, full);
  }
  return fd;
}

int mkstemp(char* pattern) {
  REAL(mkstemp);
  return madeTemp(real(pattern), pattern);
}

int mkostemp(char* pattern, int flags) {
  REAL(mkostemp);
  return madeTemp(real(pattern, flags), pattern);
}

int mkstemp64(char* pattern) {
  REAL(mkstemp64);
  return madeTemp(real(pattern), pattern);
}

int mkostemp64(char* pattern, int flags) {
  REAL(mkostemp64);
  return madeTemp(real(pattern, flags), pattern);
}

/* ------------------------------------------------------------------ data */

ssize_t write(int fd, const void* data, size_t n) {
  REAL(write);
  off_t at = lseek(fd, 0, SEEK_CUR);
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_APPEND)) {
    struct stat st;
    at = fstat(fd, &st) == 0 ? st.st_size : at;
  }
  ssize_t done = real(fd, data, n);
  if (done > 0 && at >= 0) recordWrite(fd, data, (size_t)done, at);
  return done;
}

ssize_t pwrite(int fd, const void* data, size_t n, off_t offset) {
  REAL(pwrite);
  ssize_t done = real(fd, data, n, offset);
  if (done > 0) recordWrite(fd, data, (size_t)done, offset);
  return done;
}

ssize_t pwrite64(int fd, const void* data, size_t n, off_t offset) {
  REAL(pwrite64);
  ssize_t done = real(fd, data, n, offset);
  if (done > 0) recordWrite(fd, data, (size_t)done, offset);
  return done;
}

static void recordLength(int fd, const char* what, off_t offset, off_t length) {
  struct stat st;
  unsigned long long ino = recordedInode(fd, &st);
  if (!ino) return;
  if (offset < 0)
    record("%s %llu %lld\n", what, ino, (long long)length);
  else
    record("%s %llu %lld %lld\n", what, ino, (long long)offset, (long long)length);
}

int ftruncate(int fd, off_t length) {
  REAL(ftruncate);
  int r = real(fd, length);
  if (r == 0) recordLength(fd, "truncate", -1, length);
  return r;
}

int ftruncate64(int fd, off_t length) {
  REAL(ftruncate64);
  int r = real(fd, length);
  if (r == 0) recordLength(fd, "truncate", -1, length);
  return r;
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
  REAL(fallocate);
  int r = real(fd, mode, offset, length);
  if (r == 0 && mode == 0) recordLength(fd, "allocate", offset, length);
  return r;
}

int fallocate64(int fd, int mode, off_t offset, off_t length) {
  REAL(fallocate64);
  int r = real(fd, mode, offset, length);
  if (r == 0 && mode == 0) recordLength(fd, "allocate", offset, length);
  return r;
}

/* posix_fallocate reaches fallocate inside the C library. */
int posix_fallocate(int fd, off_t offset, off_t length) {
  REAL(posix_fallocate);
  int r = real(fd, offset, length);
  if (r == 0) recordLength(fd, "allocate", offset, length);
  return r;
}

int posix_fallocate64(int fd, off_t offset, off_t length) {
  REAL(posix_fallocate64);
  int r = real(fd, offset, length);
  if (r == 0) recordLength(fd, "allocate", offset, length);
  return r;
}

static void recordMode(int r, int fd) {
  struct stat st;
  unsigned long long ino;
  if (r == 0 && (ino = recordedInode(fd, &st))) record("mode %llu %o\n", ino, st.st_mode & 07777);
}

int fchmod(int fd, mode_t mode) {
  REAL(fchmod);
  int r = real(fd, mode);
  recordMode(r, fd);
  return r;
}

static void recordModeAt(int r, int dir, const char* path, int flags) {
  if (r != 0 || !root || !logPath) return;
  char full[PATH_MAX];
  absolute(dir, path, full, sizeof full);
  struct stat st;
  if (underRoot(full) && fstatat(AT_FDCWD, full, &st, flags & AT_SYMLINK_NOFOLLOW) == 0)
    record("mode %llu %o\n", (unsigned long long)st.st_ino, st.st_mode & 07777);
}

int chmod(const char* path, mode_t mode) {
  REAL(chmod);
  int r = real(path, mode);
  recordModeAt(r, AT_FDCWD, path, 0);
  return r;
}

int fchmodat(int dir, const char* path, mode_t mode, int flags) {
  REAL(fchmodat);
  int r = real(dir, path, mode, flags);
  recordModeAt(r, dir, path, flags);
  return r;
}

/* ------------------------------------------------------------------ flushes */

/* Whether the flush `name` of `fd` is the one to take out. */
static int skipped(const char* name, int fd) {
  if (skipAt <= 0 || strcmp(name, skipName) != 0) return 0;
  char path[PATH_MAX];
  pathOfFd(fd, path, sizeof path);
  return strstr(path, skipText) && ++skipCalls == skipAt;
}

int fsync(int fd) {
  REAL(fsync);
  if (skipped("fsync", fd)) return 0;
  int r = real(fd);
  struct stat st;
  unsigned long long ino;
  if (r == 0 && (ino = recordedInode(fd, &st))) record("fsync %llu\n", ino);
  return r;
}

int fdatasync(int fd) {
  REAL(fdatasync);
  if (skipped("fdatasync", fd)) return 0;
  int r = real(fd);
  struct stat st;
  unsigned long long ino;
  if (r == 0 && (ino = recordedInode(fd, &st))) record("fdatasync %llu\n", ino);
  return r;
}

void sync(void) {
  REAL(sync);
  real();
  record("sync\n");
}

int syncfs(int fd) {
  REAL(syncfs);
  int r = real(fd);
  if (r == 0) record("sync\n");
  return r;
}

/* ------------------------------------------------------------------ names */

static int renaming(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  char fromFull[PATH_MAX], toFull[PATH_MAX];
  absolute(fromDir, from, fromFull, sizeof fromFull);
  absolute(toDir, to, toFull, sizeof toFull);
  int watched = root && logPath && (underRoot(fromFull) || underRoot(toFull));
  struct stat st;
  int known = watched && lstat(fromFull, &st) == 0;
  int r = (int)syscall(SYS_renameat2, fromDir, from, toDir, to, flags);
  if (r == 0 && known) {
    char fromName[PATH_MAX], toName[PATH_MAX];
    unsigned long long fromParent = parentOf(fromFull, fromName, sizeof fromName);
    unsigned long long toParent = parentOf(toFull, toName, sizeof toName);
    record("rename %llu %s %llu %s %llu\n", fromParent, fromName, toParent, toName, (unsigned long long)st.st_ino);
  }
  return r;
}

int rename(const char* from, const char* to) { return renaming(AT_FDCWD, from, AT_FDCWD, to, 0); }

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  return renaming(fromDir, from, toDir, to, 0);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  return renaming(fromDir, from, toDir, to, flags);
}

static int linking(int fromDir, const char* from, int toDir, const char* to, int flags) {
  REAL(linkat);
  char toFull[PATH_MAX];
  absolute(toDir, to, toFull, sizeof toFull);
  int r = real(fromDir, from, toDir, to, flags);
  struct stat st;
  if (r == 0 && root && logPath && underRoot(toFull) && lstat(toFull, &st) == 0) {
    char name[PATH_MAX];
    unsigned long long dir = parentOf(toFull, name, sizeof name);
    record("link %llu %llu %s\n", (unsigned long long)st.st_ino, dir, name);
  }
  return r;
}

int link(const char* from, const char* to) { return linking(AT_FDCWD, from, AT_FDCWD, to, 0); }

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  return linking(fromDir, from, toDir, to, flags);
}

static void recordRemoval(int r, const char* full) {
  if (r != 0 || !root || !logPath || !underRoot(full)) return;
  char name[PATH_MAX];
  unsigned long long dir = parentOf(full, name, sizeof name);
  record("unlink %llu %s\n", dir, name);
}

int unlink(const char* path) {
  REAL(unlink);
  char full[PATH_MAX];
  absolute(AT_FDCWD, path, full, sizeof full);
  int r = real(path);
  recordRemoval(r, full);
  return r;
}

int unlinkat(int dir, const char* path, int flags) {
  REAL(unlinkat);
  char full[PATH_MAX];
  absolute(dir, path, full, sizeof full);
  int r = real(dir, path, flags);
  recordRemoval(r, full);
  return r;
}

int rmdir(const char* path) {
  REAL(rmdir);
  char full[PATH_MAX];
  absolute(AT_FDCWD, path, full, sizeof full);
  int r = real(path);
  recordRemoval(r, full);
  return r;
}

static int makingDirectory(int dir, const char* path, mode_t mode) {
  REAL(mkdirat);
  char full[PATH_MAX];
  absolute(dir, path, full, sizeof full);
  int r = real(dir, path, mode);
  struct stat st;
  if (r == 0 && root && logPath && underRoot(full) && lstat(full, &st) == 0) {
    char name[PATH_MAX];
    unsigned long long parent = parentOf(full, name, sizeof name);
    record("mkdir %llu %s %llu %o\n", parent, name, (unsigned long long)st.st_ino, st.st_mode & 07777);
  }
  return r;
}

int mkdir(const char* path, mode_t mode) { return makingDirectory(AT_FDCWD, path, mode); }

int mkdirat(int dir, const char* path, mode_t mode) { return makingDirectory(dir, path, mode); }
