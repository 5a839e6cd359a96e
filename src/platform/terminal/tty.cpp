#include "platform/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/terminal/terminal_state.h"

namespace terminal::tty {

namespace {

TtyState& state() { return terminalState.tty; }

// Signals that end the program: the terminal is put back first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT,
                                  SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// ---------------------------------------------------------------------------
// Async-signal-safe helpers
// ---------------------------------------------------------------------------

void writeAll(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(state().outFd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {  // a non-blocking terminal: wait until it takes more
        pollfd room{state().outFd, POLLOUT, 0};
        poll(&room, 1, 100);
        continue;
      }
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Writes the leave bytes and restores the saved modes, once.
void putBack() {
  if (!state().owned || state().child || !state().raw) return;
  state().raw = 0;
  writeAll(state().leaveBytes, static_cast<size_t>(state().leaveLength));
  tcsetattr(state().inFd, TCSANOW, &state().savedModes);
}

// Wakes the input wait; called right after a handler raised a count, which
// is how counts() knows that the pipe holds something.
void wake() {
  if (state().wakePipe[1] >= 0) {
    char b = 0;
    [[maybe_unused]] ssize_t n = ::write(state().wakePipe[1], &b, 1);
  }
}

// Takes the default action of `sig` now (ends or stops the process).
void defaultAction(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------

void onEndingSignal(int sig) {
  if (state().child && (sig == SIGINT || sig == SIGQUIT)) return;  // the child's Ctrl-C
  putBack();
  defaultAction(sig);
}

void onStop(int);

void installStop() {
  struct sigaction sa{};
  sa.sa_handler = onStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &sa, nullptr);
}

// SIGTSTP: put the terminal back, stop. Once continued, or at once when the
// stop cannot happen (in a process group without job control, an orphaned
// one, SIGTSTP stops nothing), raw mode is set again and the input wait,
// seeing the continue count, sends the input modes and draws the screen.
void onStop(int) {
  int saved = errno;
  bool wasRaw = state().owned && !state().child && state().raw;
  putBack();
  defaultAction(SIGTSTP);
  installStop();
  if (wasRaw) {
    tcsetattr(state().inFd, TCSADRAIN, &state().rawModes);
    state().raw = 1;
    state().resumes = state().resumes + 1;
    wake();
  }
  errno = saved;
}

void onContinue(int) {
  int saved = errno;
  state().resumes = state().resumes + 1;
  wake();
  errno = saved;
}

void onResize(int) {
  int saved = errno;
  state().resizes = state().resizes + 1;
  wake();
  errno = saved;
}

// The signals held off while the terminal is written to.
sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGWINCH);
  return set;
}

// Runs `body` with the handled signals held off.
template <typename Body>
void withSignalsHeld(Body body) {
  sigset_t set = handledSignals(), old;
  sigprocmask(SIG_BLOCK, &set, &old);
  body();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

bool open(int in, int out) {
  state().inFd = in;
  state().outFd = out;
  if (tcgetattr(state().inFd, &state().savedModes) != 0) return false;
  // Both ends non-blocking and closed on exec, set as the pipe is made.
  if (state().wakePipe[0] < 0) pipe2(state().wakePipe, O_NONBLOCK | O_CLOEXEC);
  struct sigaction sa{};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = onEndingSignal;
  for (int s : kEndingSignals) sigaction(s, &sa, nullptr);
  sa.sa_handler = onContinue;
  sigaction(SIGCONT, &sa, nullptr);
  sa.sa_handler = onResize;
  sigaction(SIGWINCH, &sa, nullptr);
  // Started with stops ignored (by a parent without job control), the
  // program is not to be stopped: SIGTSTP stays ignored.
  struct sigaction stop{};
  if (sigaction(SIGTSTP, nullptr, &stop) != 0 || stop.sa_handler != SIG_IGN) installStop();
  state().owned = 1;
  return true;
}

void enterRaw() {
  termios t = state().savedModes;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  withSignalsHeld([&] {
    state().rawModes = t;
    tcsetattr(state().inFd, TCSADRAIN, &t);
    state().raw = 1;
  });
}

void leaveRaw() {
  withSignalsHeld([&] {
    tcsetattr(state().inFd, TCSADRAIN, &state().savedModes);
    state().raw = 0;
  });
}

bool inRaw() { return state().raw != 0; }

void setLeaveBytes(std::string_view bytes) {
  withSignalsHeld([&] {
    size_t n = bytes.size() < sizeof state().leaveBytes ? bytes.size() : sizeof state().leaveBytes;
    std::memcpy(state().leaveBytes, bytes.data(), n);
    state().leaveLength = static_cast<sig_atomic_t>(n);
  });
}

void setChildRunning(bool running) { state().child = running; }

void close() { state().owned = 0; }

int wakeFd() { return state().wakePipe[0]; }

Counts counts() {
  Counts c{static_cast<unsigned long>(state().resizes), static_cast<unsigned long>(state().resumes)};
  // A handler writes to the pipe only as it counts a signal: the pipe needs
  // reading only when a count moved since it was last read.
  if (c.resized + c.resumed != state().countedAtRead) {
    char buf[64];
    while (state().wakePipe[0] >= 0 && ::read(state().wakePipe[0], buf, sizeof buf) > 0) {}
    state().countedAtRead = c.resized + c.resumed;
  }
  return c;
}

void write(std::string_view bytes) {
  withSignalsHeld([&] { writeAll(bytes.data(), bytes.size()); });
}

}  // namespace terminal::tty
