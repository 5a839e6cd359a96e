#include "platform/dos_process.h"

#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/backend.h"
#include "platform/dos_files.h"
#include "platform/pc.h"

extern char** environ;

namespace dos {

namespace {

std::function<void()> afterChildHook;
DateTime (*clockSource)() = nullptr;
HeapFigures (*heapSource)() = nullptr;

// Signals whose handling a child starts with at the default, whatever this
// program (or its terminal backend) does with them.
constexpr int kChildDefaultSignals[] = {SIGINT,  SIGQUIT, SIGPIPE, SIGTSTP,  SIGTTIN, SIGTTOU,
                                        SIGHUP,  SIGTERM, SIGCHLD, SIGWINCH, SIGALRM, SIGUSR1,
                                        SIGUSR2};

// While a child runs, the terminal's interrupt and quit keys are the child's
// business: this program ignores them, as a DOS program waiting in the
// program-execution call never saw them. SIGCHLD stays at its default so
// that the wait sees the child end.
class ParentSignals {
 public:
  ParentSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt_);
    sigaction(SIGQUIT, &ignore, &oldQuit_);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGCHLD, &dfl, &oldChld_);
  }
  ~ParentSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
    sigaction(SIGCHLD, &oldChld_, nullptr);
  }

 private:
  struct sigaction oldInt_ {}, oldQuit_ {}, oldChld_ {};
};

// Starts the child; its pid, or -1 when it cannot be started.
pid_t spawnChild(const char* path, char* const argv[], char* const envp[]) {
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return -1;
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  for (int s : kChildDefaultSignals) sigaddset(&defaults, s);
  sigemptyset(&mask);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &mask);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int err = posix_spawn(&pid, path, nullptr, &attr, argv, envp);
  posix_spawnattr_destroy(&attr);
  return err == 0 ? pid : -1;
}

// Waits for the child and turns its end into a DOS return code.
int waitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status) & 0xFF;
  return 0x100;  // ended by a signal: DOS's Ctrl-C end
}

// MemAvailable of /proc/meminfo in bytes; 0 when it cannot be read.
unsigned long memAvailable() {
  std::FILE* f = std::fopen("/proc/meminfo", "re");
  if (!f) return 0;
  char line[128];
  unsigned long kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "MemAvailable: %lu kB", &kb) == 1) break;
  }
  std::fclose(f);
  return kb * 1024UL;
}

HeapFigures allocatorFigures() {
  HeapFigures h{};
  struct mallinfo2 info = mallinfo2();
  h.nearFree = static_cast<unsigned long>(info.fordblks);
  h.farFree = memAvailable();
  if (h.farFree == 0) {
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && size > 0) h.farFree = static_cast<unsigned long>(pages) * size;
  }
  // The allocator stops the program itself when it finds damage; a heap it
  // still serves is intact.
  h.nearState = info.uordblks == 0 ? HeapState::Empty : HeapState::Intact;
  h.farState = HeapState::Intact;
  return h;
}

DateTime localClock() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min};
}

}  // namespace

// ---------------------------------------------------------------------------
// Environment
// ---------------------------------------------------------------------------

std::string getEnv(const char* name) {
  const char* value = std::getenv(name);
  if (std::strcmp(name, "COMSPEC") == 0 && (!value || !*value)) {
    value = std::getenv("SHELL");
    if (!value || !*value) value = "/bin/sh";
  }
  return value ? value : "";
}

char* const* environment() { return environ; }

// ---------------------------------------------------------------------------
// Programs
// ---------------------------------------------------------------------------

namespace {

// Looks `path` up with `look` (stat or lstat) and tests what it finds with
// `matches`. A device error goes to the critical-error box (and is looked up
// again on retry); any other failure means there is no such file.
template <typename Look, typename Matches>
bool lookUp(const char* path, Look look, Matches matches) {
  if (!path || !*path) return false;
  struct stat st;
  bool found = false;
  withRetry(Op::Search, [&] {
    found = false;
    if (look(path, &st) != 0) return deviceErrorCode(errno) < 0;
    found = matches(st);
    return true;
  });
  return found;
}

}  // namespace

bool isProgramFile(const char* path) {
  return lookUp(path, ::stat, [&](const struct stat& st) {
    return S_ISREG(st.st_mode) && access(path, X_OK) == 0;
  });
}

int execProgram(const char* path, char* const argv[], char* const envp[]) {
  pc::Backend* backend = pc::machine().backend;
  if (backend) {
    backend->present();
    backend->beginChild();
  }
  int result = -1;
  {
    ParentSignals quiet;
    pid_t pid = spawnChild(path, argv, envp);
    if (pid > 0) result = waitChild(pid);
  }
  if (afterChildHook) afterChildHook();
  if (backend) backend->endChild();
  pc::noteActivity();
  return result;
}

void setAfterChildHook(std::function<void()> hook) { afterChildHook = std::move(hook); }

// ---------------------------------------------------------------------------
// Directories and files
// ---------------------------------------------------------------------------

std::string currentDirectory() {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return "";
  return buffer;
}

int changeDirectory(const char* path) {
  return withRetry(Op::Directory, [&] { return chdir(path) == 0; }) ? 0 : -1;
}

int makeDirectory(const char* path) {
  return withRetry(Op::Directory, [&] { return mkdir(path, 0777) == 0; }) ? 0 : -1;
}

bool fileExists(const char* path) {
  return lookUp(path, ::lstat, [](const struct stat& st) { return !S_ISDIR(st.st_mode); });
}

int deleteFile(const char* path) {
  return withRetry(Op::Directory, [&] { return unlink(path) == 0; }) ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Clock and heap figures
// ---------------------------------------------------------------------------

DateTime getDateTime() { return clockSource ? clockSource() : localClock(); }

void setClock(DateTime (*clock)()) { clockSource = clock; }

HeapFigures heapFigures() { return heapSource ? heapSource() : allocatorFigures(); }

void setHeapFigures(HeapFigures (*figures)()) { heapSource = figures; }

void resetProcessState() {
  afterChildHook = nullptr;
  clockSource = nullptr;
  heapSource = nullptr;
}

}  // namespace dos
