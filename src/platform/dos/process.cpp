#include "platform/dos/process.h"

#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/pc/backend.h"
#include "platform/dos/child_run.h"
#include "platform/dos/critical.h"
#include "platform/dos/dos_state.h"
#include "platform/dos/faults.h"
#include "platform/pc/pc.h"

extern char** environ;

namespace dos {

namespace {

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

std::vector<std::string> pathDirectories() {
  std::vector<std::string> dirs;
  const std::string list = getEnv("PATH");
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) dirs.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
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
  pc::Machine& m = pc::machine();
  if (m.backend) m.backend->present();
  int ending = 0;
  int result = runChildProgram(
      path, argv, envp,
      [&] {
        // Keys typed before the child starts (with the key that started
        // it, or waiting) are dropped, never played to the program after;
        // so are mouse events.
        m.keys.clear();
        m.events.clear();
        if (m.backend) m.backend->beginChild();
      },
      [&] {
        if (dosState.sources.afterChild.run) dosState.sources.afterChild.run();
        if (m.backend) m.backend->endChild();
      },
      ending);
  // Asked to end while the child ran: now that the child has ended too, the
  // program ends by the same signal (its handler puts the terminal back).
  if (ending) raise(ending);
  pc::noteActivity();
  return result;
}

void setAfterChildHook(std::function<void()> hook) { dosState.sources.afterChild.run = std::move(hook); }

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

void deleteOwnFile(const char* path) {
  struct stat st;
  if (!path || !*path || takeFault(Op::Search) || lstat(path, &st) != 0 || S_ISDIR(st.st_mode))
    return;
  if (takeFault(Op::Directory)) return;
  unlink(path);
}

// ---------------------------------------------------------------------------
// DOS's own critical-error prompt
// ---------------------------------------------------------------------------

namespace {

// Writes `text` at the hardware cursor as the console does: CR and LF move
// the cursor, the last row scrolls up, grey on black.
void consoleWrite(const char* text) {
  pc::Machine& m = pc::machine();
  int row = 0, col = 0;
  pc::biosGetCursor(row, col);
  for (const char* p = text; *p; ++p) {
    if (*p == '\r') {
      col = 0;
    } else if (*p == '\n') {
      ++row;
    } else {
      int at = pc::cellOffset(row + 1, col + 1);
      m.video[at] = static_cast<uint8_t>(*p);
      m.video[at + 1] = 0x07;
      if (++col == pc::kColumns) {
        col = 0;
        ++row;
      }
    }
    if (row >= m.rows) {
      pc::biosScrollUp(1, 0x07, 0, 0, m.rows - 1, pc::kColumns - 1);
      row = m.rows - 1;
    }
  }
  pc::biosSetCursor(row, col);
}

const char* dosErrorText(int code) {
  switch (code) {
    case 0: return "Write protect error";
    case 1: return "Invalid drive";
    case 2: return "Not ready";
    case 8: return "Sector not found";
    default: return "General failure";
  }
}

}  // namespace

int dosCriticalPrompt(int errorCode) {
  consoleWrite("\r\n");
  consoleWrite(dosErrorText(errorCode & 0xFF));
  consoleWrite("\r\nAbort, Retry, Fail?");
  for (;;) {
    uint8_t b = pc::dosReadKeyByte();
    if (b == 0) {  // an extended key: its scan code follows
      pc::dosReadKeyByte();
      continue;
    }
    int answer = 0;
    switch (b | 0x20) {
      case 'a': answer = 2; break;
      case 'r': answer = 1; break;
      case 'f': answer = 3; break;
    }
    if (answer == 0) continue;
    char echo[] = {static_cast<char>(b), '\r', '\n', 0};
    consoleWrite(echo);
    return answer;
  }
}

// ---------------------------------------------------------------------------
// Clock and heap figures
// ---------------------------------------------------------------------------

DateTime getDateTime() { return dosState.sources.clock ? dosState.sources.clock() : localClock(); }

void setClock(DateTime (*clock)()) { dosState.sources.clock = clock; }

HeapFigures heapFigures() {
  return dosState.sources.heap ? dosState.sources.heap() : allocatorFigures();
}

void setHeapFigures(HeapFigures (*figures)()) { dosState.sources.heap = figures; }

void resetProcessState() {
  dosState.sources = Sources{};
}

}  // namespace dos
