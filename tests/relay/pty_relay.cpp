// mo-cfg-pty-relay: runs a program in a pseudo-terminal of its own and
// relays between it and the terminal the relay runs in, holding back what
// the terminal sends (its keys and its answers) for a while: a slow link
// between a terminal and the program, as over ssh.
//
//   mo-cfg-pty-relay [--delay MS] [--answer BYTES] [--split N] [--name NAME]
//                    -- PROGRAM [ARG...]
//
// --delay MS   what the terminal sends reaches the program MS milliseconds
//              later (0 by default), in order.
// --answer B   the relay answers the start-up queries itself, as a recorded
//              terminal did: the queries (CSI ? u, CSI ? 2026 $ p, CSI ?
//              1036 $ p, CSI > q, CSI > c, ENQ, CSI c) never reach the
//              terminal, and when the program asks CSI c, B (C escapes:
//              \e \\ \xHH) follows, as delayed as the terminal's bytes.
//              An empty B: a terminal that answers nothing.
// --split N    the held bytes go to the program at most N at a time, each
//              piece 2 ms after the one before (an answer cut across reads).
// --name NAME  the relay's process name (/proc/PID/comm), for programs that
//              look at the processes above them.
//
// The terminal is in raw mode while the relay runs; the program's terminal
// gets the same size, and a new one on SIGWINCH. SIGINT, SIGHUP and
// SIGTERM go on to the program. The relay ends with the program, with its
// exit status (128 + the signal that ended it), the terminal's modes put
// back.
//
// While it holds bytes, and until the program has read all it was given,
// the relay waits in nanosleep, never in a read or a poll: to one that
// watches it (the end-to-end tests' harness) it is at work, not waiting.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t resized = 0;
pid_t child = -1;  // the program

// Bytes for the program and when they are due.
struct Held {
  Clock::time_point due;
  std::string bytes;
};

// The queries the program asks at its start.
constexpr std::string_view kQueries[] = {"\033[?u", "\033[?2026$p", "\033[?1036$p", "\033[>q",
                                         "\033[>c", "\005",         "\033[c"};

std::string unescape(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p != '\\' || !p[1]) {
      out += *p;
      continue;
    }
    ++p;
    if (*p == 'e') out += '\033';
    else if (*p == 'x' && p[1] && p[2]) {
      out += static_cast<char>(std::strtol(std::string(p + 1, 2).c_str(), nullptr, 16));
      p += 2;
    } else out += *p;
  }
  return out;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
    else if (n < 0 && errno != EINTR && errno != EAGAIN) return;
  }
}

void pause(std::chrono::microseconds how_long) {
  timespec t{0, static_cast<long>(std::min<long long>(how_long.count(), 999999) * 1000)};
  nanosleep(&t, nullptr);
}

// Takes the queries out of the program's output (keeping an unfinished one
// for the next piece); true when it asked for the primary attributes.
bool stripQueries(std::string& carry, std::string_view in, std::string& out) {
  carry.append(in);
  bool asked = false;
  std::size_t i = 0;
  while (i < carry.size()) {
    if (carry[i] != '\033' && carry[i] != '\005') {
      out += carry[i++];
      continue;
    }
    std::string_view rest = std::string_view(carry).substr(i);
    bool matched = false, unfinished = false;
    for (std::string_view q : kQueries) {
      if (rest.substr(0, q.size()) == q) {
        matched = true;
        asked = asked || q == "\033[c";
        i += q.size();
        break;
      }
      if (rest.size() < q.size() && q.substr(0, rest.size()) == rest) unfinished = true;
    }
    if (matched) continue;
    if (unfinished) break;
    out += carry[i++];
  }
  carry.erase(0, i);
  return asked;
}

void copySize(int from, int to) {
  winsize ws{};
  if (ioctl(from, TIOCGWINSZ, &ws) == 0) ioctl(to, TIOCSWINSZ, &ws);
}

}  // namespace

int main(int argc, char** argv) {
  int delayMs = 0;
  std::optional<std::string> answer;
  std::size_t split = 0;
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) break;
    if (a == "--delay") delayMs = std::atoi(argv[++i]);
    else if (a == "--answer") answer = unescape(argv[++i]);
    else if (a == "--split") split = static_cast<std::size_t>(std::atoi(argv[++i]));
    else if (a == "--name") prctl(PR_SET_NAME, argv[++i], 0, 0, 0);
    else break;
  }
  if (i >= argc) {
    std::fprintf(stderr,
                 "usage: %s [--delay MS] [--answer BYTES] [--split N] [--name NAME] -- PROGRAM [ARG...]\n", argv[0]);
    return 2;
  }
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("mo-cfg-pty-relay: pseudo-terminal");
    return 1;
  }
  // Kept open here too, to see whether the program has read what it got.
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    std::perror("mo-cfg-pty-relay: pseudo-terminal");
    return 1;
  }
  copySize(STDIN_FILENO, slave);
  child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
    close(master);
    if (slave > 2) close(slave);
    execvp(argv[i], argv + i);
    std::perror("mo-cfg-pty-relay: exec");
    _exit(127);
  }
  termios saved{};
  bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios t = saved;
    cfmakeraw(&t);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  struct sigaction sa{};
  sa.sa_handler = [](int) { resized = 1; };
  sigaction(SIGWINCH, &sa, nullptr);
  struct sigaction pass{};
  pass.sa_handler = [](int signal) { kill(child, signal); };
  for (int signal : {SIGINT, SIGHUP, SIGTERM}) sigaction(signal, &pass, nullptr);

  const auto delay = std::chrono::milliseconds(delayMs);
  std::deque<Held> held;
  std::string carry;  // an unfinished query of the program's
  bool inputOpen = true;
  int status = 0;
  for (;;) {
    if (resized) {
      resized = 0;
      copySize(STDIN_FILENO, slave);
    }
    // What is due goes to the program.
    while (!held.empty() && held.front().due <= Clock::now()) {
      std::string bytes = std::move(held.front().bytes);
      held.pop_front();
      for (std::size_t at = 0; at < bytes.size();) {
        std::size_t n = split ? std::min(split, bytes.size() - at) : bytes.size();
        writeAll(master, std::string_view(bytes).substr(at, n));
        at += n;
        if (split && at < bytes.size()) pause(std::chrono::milliseconds(2));
      }
    }
    int unread = 0;
    bool busy = !held.empty() || (ioctl(slave, FIONREAD, &unread) == 0 && unread > 0);
    pollfd fds[2] = {{master, POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
    int n = poll(fds, 2, busy ? 0 : 20);
    if (n < 0 && errno != EINTR) break;
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      ssize_t got = read(master, buf, sizeof buf);
      if (got > 0) {
        std::string_view out(buf, static_cast<std::size_t>(got));
        if (answer) {
          std::string kept;
          if (stripQueries(carry, out, kept)) held.push_back({Clock::now() + delay, *answer});
          writeAll(STDOUT_FILENO, kept);
        } else {
          writeAll(STDOUT_FILENO, out);
        }
      }
    }
    if (n > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
      if (got > 0) held.push_back({Clock::now() + delay, std::string(buf, static_cast<std::size_t>(got))});
      else if (got == 0) inputOpen = false;
    }
    int wstatus = 0;
    if (waitpid(child, &wstatus, WNOHANG) == child) {
      // What it wrote last, then its status.
      pollfd p{master, POLLIN, 0};
      char buf[4096];
      ssize_t got;
      while (poll(&p, 1, 0) > 0 && (got = read(master, buf, sizeof buf)) > 0)
        writeAll(STDOUT_FILENO, std::string_view(buf, static_cast<std::size_t>(got)));
      status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
      break;
    }
    if (busy && n == 0) pause(std::chrono::milliseconds(1));
  }
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return status;
}
