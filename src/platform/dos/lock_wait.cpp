/*
 * Takes an flock by repeated non-blocking tries, so that a wait can end at its limit, and finds a
 * lock's holder through /proc. lockWithin sorts each failed try by its errno, and asks lockHolder
 * for a name when it tells of a long wait. The teller is kept in dosState and looked up during the
 * wait.
 */
#include "platform/dos/lock_wait.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/dos/dos_state.h"

namespace dos {

void setWaitTeller(WaitTeller teller) { dosState.waitTeller = teller; }

bool noLocksError(int err) { return err == ENOLCK || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS; }

Locked lockWithin(int fd, int how, long limitMs, const std::string& what) {
  long waited = 0;
  bool told = false;
  // Pauses run 1, 2, 4, 8, 16, then 20 ms. With limitMs 10 the tries come at 0, 1, 3, 7 and 15,
  // and the last returns Busy; a limit of 0 still tries once.
  for (long pause = 1;; pause = std::min(pause * 2, 20L)) {
    if (flock(fd, how | LOCK_NB) == 0) return Locked::Taken;
    if (noLocksError(errno)) return Locked::NoLocks;
    if (errno != EWOULDBLOCK && errno != EINTR) return Locked::Failed;
    if (waited >= limitMs) return Locked::Busy;
    if (!told && waited >= kTellWaitAfterMs && dosState.waitTeller) {
      told = true;
      dosState.waitTeller(lockHolder(fd) + " holds " + what + ": waiting for it");
    }
    struct timespec t = {0, pause * 1000000L};
    nanosleep(&t, nullptr);
    waited += pause;
  }
}

std::string lockHolder(int fd) {
  struct stat st;
  std::FILE* locks = fstat(fd, &st) == 0 ? std::fopen("/proc/locks", "re") : nullptr;
  if (!locks) return "another program";
  long holder = 0;
  char line[256];
  while (holder == 0 && std::fgets(line, sizeof line, locks)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter's has "->".
    char kind[16], mode[16];
    long pid;
    unsigned major_, minor_;
    unsigned long long inode;
    // Device numbers are hexadecimal here, the inode decimal.
    if (std::strstr(line, "->") ||
        std::sscanf(line, "%*d: %15s %*s %15s %ld %x:%x:%llu", kind, mode, &pid, &major_, &minor_, &inode) != 6)
      continue;
    if (major_ == major(st.st_dev) && minor_ == minor(st.st_dev) && inode == st.st_ino && pid > 0)
      holder = pid;
  }
  std::fclose(locks);
  if (holder == 0) return "another program";
  std::string name;
  // The holder may have ended by now: without a name the answer is "process (pid 1234)".
  if (std::FILE* comm = std::fopen(("/proc/" + std::to_string(holder) + "/comm").c_str(), "re")) {
    char text[32] = {};
    if (std::fgets(text, sizeof text, comm)) name = std::string(text, std::strcspn(text, "\n"));
    std::fclose(comm);
  }
  return (name.empty() ? "process" : name) + " (pid " + std::to_string(holder) + ")";
}

}  // namespace dos
