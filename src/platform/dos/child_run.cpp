#include "platform/dos/child_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>

namespace dos {

namespace {

// Signals whose handling a child starts with at the default, whatever this
// program (or its terminal backend) does with them.
constexpr int kChildDefaultSignals[] = {SIGINT,  SIGQUIT, SIGPIPE, SIGTSTP,  SIGTTIN, SIGTTOU,
                                        SIGHUP,  SIGTERM, SIGCHLD, SIGWINCH, SIGALRM, SIGUSR1,
                                        SIGUSR2, SIGCONT};

// Signals the program takes itself while a child runs: held off and taken
// one by one by the wait. The end of the child (SIGCHLD); a request to end
// (SIGTERM, SIGHUP), passed on to the child; a stop (SIGTSTP), shared with
// the child; and the terminal's interrupt and quit keys (SIGINT, SIGQUIT),
// which are the child's business, as a DOS program waiting in the
// program-execution call never saw them. SIGCONT only wakes the wait.
constexpr int kWaitSignals[] = {SIGCHLD, SIGTERM, SIGHUP, SIGTSTP, SIGINT, SIGQUIT, SIGCONT};

// Held off too, not waited for: a process outside the terminal's foreground
// group may then still give the terminal away and set its modes.
constexpr int kBackgroundSignals[] = {SIGTTOU, SIGTTIN};

// The signals the terminal sends its foreground group: for the interrupt,
// quit and stop keys, and for a read or a write from the background. One
// that reached the child before it runs the program came while it was still
// in the program's group or for keys typed before it started: the
// program's, not the child's (the program takes its own from the same
// keys). The child drops them, as the keys typed before it are dropped,
// rather than stopping or ending before it has even started.
constexpr int kTerminalSignals[] = {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

// How long a child is given to end after each signal that asks it to,
// before the next, stronger one: the signal the program got, then SIGHUP
// (which every shell obeys), then SIGKILL.
constexpr int kEndGraceMs = 1000;
// How long a stop of the program waits for the child's group to stop.
constexpr int kStopWaitMs = 5000;

// How often a child held stopped with the program looks whether the
// program has the terminal's foreground again.
constexpr std::chrono::milliseconds kHeldLook{100};

template <std::size_t N>
void addSignals(sigset_t& set, const int (&signals)[N]) {
  for (int s : signals) sigaddset(&set, s);
}

// The terminal a child is handed: standard input, when it is the program's
// controlling terminal and the program's group is its foreground; else -1
// (no terminal, or the program runs in the background, as in tests).
int handoverTerminal() {
  if (!isatty(STDIN_FILENO)) return -1;
  return tcgetpgrp(STDIN_FILENO) == getpgrp() ? STDIN_FILENO : -1;
}

// In the forked child: its own process group, the terminal's foreground
// when `tty` is not -1, the terminal's signals that came so far dropped,
// signals at their defaults and none held off, then the program. A failed
// exec reports its errno through `errFd`.
[[noreturn]] void becomeChild(const char* path, char* const argv[], char* const envp[], int tty,
                              int errFd) {
  setpgid(0, 0);
  if (tty >= 0) tcsetpgrp(tty, getpid());  // SIGTTOU is still held off
  // Ignoring a signal drops it where it is pending; all are held off yet.
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  for (int s : kTerminalSignals) sigaction(s, &ign, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction old {};
    if (s == SIGKILL || s == SIGSTOP || sigaction(s, nullptr, &old) != 0) continue;
    bool handled = (old.sa_flags & SA_SIGINFO) || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN);
    bool reset = handled;
    for (int d : kChildDefaultSignals) reset = reset || d == s;
    if (reset) sigaction(s, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(path, argv, envp);
  int err = errno;
  [[maybe_unused]] ssize_t n = ::write(errFd, &err, sizeof err);
  _exit(127);
}

// One child program from start to end, and the program's signals meanwhile.
//
// The child runs in a process group of its own, which owns the terminal
// while it runs; the program takes the terminal back however the child
// ends. A request to end the program ends the child first; a stop of the
// program stops the child too, and continuing resumes both. A child that
// stops by itself cannot be resumed by anyone (the program has no job
// control to offer), so it is ended as the system ends a stopped group left
// without its parent (SIGHUP, SIGCONT), and the program goes on.
class ChildRun {
 public:
  ChildRun() {
    sigemptyset(&waitSet_);
    addSignals(waitSet_, kWaitSignals);
    sigset_t held = waitSet_;
    addSignals(held, kBackgroundSignals);
    sigprocmask(SIG_BLOCK, &held, &oldMask_);
    // A SIGCHLD left ignored would reap the child before the wait sees it.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGCHLD, &dfl, &oldChld_);
  }
  ~ChildRun() {
    // An interrupt or quit that came as the child ended was still the
    // child's: dropped, not left to end the program.
    sigset_t childs;
    sigemptyset(&childs);
    sigaddset(&childs, SIGINT);
    sigaddset(&childs, SIGQUIT);
    timespec now{0, 0};
    while (sigtimedwait(&childs, nullptr, &now) > 0) {}
    sigaction(SIGCHLD, &oldChld_, nullptr);
    sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
  }

  // Starts the program and waits for its end: the DOS return code, or -1
  // when it cannot be started.
  int run(const char* path, char* const argv[], char* const envp[]) {
    tty_ = handoverTerminal();
    if (tty_ >= 0) tcgetattr(tty_, &startModes_);
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) return -1;
    pid_ = fork();
    if (pid_ == 0) becomeChild(path, argv, envp, tty_, errPipe[1]);
    ::close(errPipe[1]);
    if (pid_ < 0) {
      ::close(errPipe[0]);
      return -1;
    }
    // The child's group exists from here on, whichever side of the fork runs
    // first: a stop or an end sent to it reaches the child before its exec.
    setpgid(pid_, pid_);
    // The wait starts at once, not after the exec: a child stopped or
    // ended before it (the pipe still open in it) is waited for like any
    // other, with the program's signals taken meanwhile. Whether the exec
    // failed is read once the child has ended: its errno, or nothing.
    int status = waitForEnd();
    int err = 0;
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    ssize_t n;
    while ((n = ::read(errPipe[0], &err, sizeof err)) < 0 && errno == EINTR) {}
    ::close(errPipe[0]);
    takeTerminal();
    if (n == sizeof err) return -1;  // the exec failed
    if (WIFEXITED(status)) return WEXITSTATUS(status) & 0xFF;
    return 0x100;  // ended by a signal: DOS's Ctrl-C end
  }

  // The ending signal the program got while the child ran, or 0.
  int endingSignal() const { return ending_; }

 private:
  // Waits until the child has ended and returns its wait status.
  int waitForEnd() {
    for (;;) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG | WUNTRACED);
      if (r == pid_ && !WIFSTOPPED(status)) return status;
      if (r == pid_ && endStage_ == 0) {  // stopped by itself: end it
        takeTerminal();
        endChild(SIGHUP);
        continue;
      }
      if (r < 0 && errno != EINTR) return 0;  // no child left to wait for
      int sig = nextSignal();
      if ((sig == SIGTERM || sig == SIGHUP) && ending_ == 0) {
        ending_ = sig;
        if (endStage_ == 0) endChild(sig);
      } else if (sig == SIGTSTP && endStage_ == 0 && !held_) {
        if (stopTogether(status)) return status;
      } else if (sig == SIGCONT) {
        resumeHeld();
      }
    }
  }

  // The next signal of the wait set; 0 after a timeout or an interruption.
  // While the child is being ended, a grace period that runs out sends the
  // next, stronger signal. While it is held stopped with a program that was
  // continued in the background, a look now and then at the terminal tells
  // when the program is back in the foreground (`fg` sends no signal then).
  int nextSignal() {
    if (!endStage_ && !held_) return std::max(sigwaitinfo(&waitSet_, nullptr), 0);
    auto wait = endStage_ ? graceEnd_ - Clock::now() : kHeldLook;
    if (held_) wait = std::min<Clock::duration>(wait, kHeldLook);
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    if (ns > 0) {
      timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      int sig = sigtimedwait(&waitSet_, nullptr, &t);
      if (sig > 0 || errno != EAGAIN) return std::max(sig, 0);
    }
    if (held_) resumeHeld();
    if (endStage_ && Clock::now() >= graceEnd_)
      sendEnd(endStage_ == 1 && endSignal_ != SIGHUP ? SIGHUP : SIGKILL);
    return 0;
  }

  // Sends `sig` to the child's group, or to the child alone when it has
  // left its group (setsid).
  void signalChild(int sig) {
    if (kill(-pid_, sig) != 0) kill(pid_, sig);
  }

  // Asks the child's group to end with `sig`, waking it if it is stopped.
  void endChild(int sig) {
    held_ = false;
    endSignal_ = sig;
    sendEnd(sig);
  }
  void sendEnd(int sig) {
    signalChild(sig);
    if (sig != SIGKILL) signalChild(SIGCONT);
    endStage_ = sig == SIGKILL ? 3 : endStage_ + 1;
    graceEnd_ = Clock::now() + std::chrono::milliseconds(kEndGraceMs);
    if (sig == SIGKILL) graceEnd_ += std::chrono::hours(24);  // nothing stronger
  }

  // A stop of the program: the child's group (and the group it gave the
  // terminal to) stop first, the terminal goes back to the modes it had
  // when the child started, then the program stops. Continued in the
  // foreground, or at once when its stop cannot happen (SIGTSTP ignored,
  // or doing nothing in an orphaned group), the program gives the terminal
  // and its modes back to the child and both resume; continued in the
  // background, the child waits for the next continue. True, with its wait
  // status, when the child ended instead of stopping.
  bool stopTogether(int& status) {
    pid_t fg = tty_ >= 0 ? tcgetpgrp(tty_) : -1;
    heldForeground_ = fg == getpgrp() || fg == pid_ ? -1 : fg;
    signalChild(SIGSTOP);
    if (heldForeground_ > 0) kill(-heldForeground_, SIGSTOP);
    // A stop takes effect at once but in an uninterruptible wait (a hung
    // network file system): the wait for it has an end, after which the
    // child goes on and the program does not stop.
    pid_t r = 0;
    for (auto until = Clock::now() + std::chrono::milliseconds(kStopWaitMs); Clock::now() < until;) {
      r = waitpid(pid_, &status, WUNTRACED | WNOHANG);
      if (r != 0 && !(r < 0 && errno == EINTR)) break;
      r = 0;
      struct timespec pause = {0, 10000000};
      nanosleep(&pause, nullptr);
    }
    if (r != pid_ || !WIFSTOPPED(status)) {
      if (r == 0) signalChild(SIGCONT);
      if (heldForeground_ > 0) kill(-heldForeground_, SIGCONT);
      return r == pid_;
    }
    held_ = true;
    haveHeldModes_ = tty_ >= 0 && tcgetattr(tty_, &heldModes_) == 0;
    takeTerminal();
    stopSelf();
    resumeHeld();
    return false;
  }

  // Resumes a child held stopped with the program, once the program has
  // the terminal's foreground again.
  void resumeHeld() {
    if (!held_ || (tty_ >= 0 && tcgetpgrp(tty_) != getpgrp())) return;
    held_ = false;
    if (tty_ >= 0) {
      if (haveHeldModes_) tcsetattr(tty_, TCSADRAIN, &heldModes_);
      if (heldForeground_ <= 0 || tcsetpgrp(tty_, heldForeground_) != 0) tcsetpgrp(tty_, pid_);
    }
    if (heldForeground_ > 0) kill(-heldForeground_, SIGCONT);
    signalChild(SIGCONT);
  }

  // Stops the program as SIGTSTP's default does; returns once continued,
  // or at once when the stop cannot happen.
  void stopSelf() {
    struct sigaction dfl {}, old {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &old);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    sigaction(SIGTSTP, &old, nullptr);
  }

  // The terminal back to the program's group, in the modes it had when the
  // child started.
  void takeTerminal() {
    if (tty_ < 0) return;
    tcsetpgrp(tty_, getpgrp());
    tcsetattr(tty_, TCSADRAIN, &startModes_);
  }

  using Clock = std::chrono::steady_clock;
  sigset_t waitSet_{};
  sigset_t oldMask_{};
  struct sigaction oldChld_ {};
  int tty_ = -1;
  termios startModes_{};
  pid_t pid_ = -1;
  int ending_ = 0;           // SIGTERM or SIGHUP the program got, or 0
  int endSignal_ = 0;        // the first signal sent to end the child
  int endStage_ = 0;         // signals sent so far to end the child (3: SIGKILL)
  Clock::time_point graceEnd_{};
  bool held_ = false;            // the child is stopped with the program
  pid_t heldForeground_ = -1;    // the group that had the terminal then, if not the child's
  termios heldModes_{};          // the terminal's modes then
  bool haveHeldModes_ = false;
};


}  // namespace

int runChildProgram(const char* path, char* const argv[], char* const envp[],
                    const std::function<void()>& handOver, const std::function<void()>& takeBack,
                    int& endingSignal) {
  ChildRun child;
  handOver();
  int result = child.run(path, argv, envp);
  endingSignal = child.endingSignal();
  takeBack();
  return result;
}

}  // namespace dos
