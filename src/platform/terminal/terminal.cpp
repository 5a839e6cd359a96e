#include "platform/terminal/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/pc.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/tty.h"

namespace terminal {

namespace {

// How long the rest of an escape sequence is waited for before a lone Esc
// counts as the Esc key.
constexpr int kEscapeWaitMs = 25;

// xterm's modifyOtherKeys (level 1) on and off: Ctrl-Enter and other keys
// that the plain encoding cannot tell apart are then reported as CSI 27;m;k~
// or, through tmux, CSI k;m u. Terminals that do not know it ignore it.
constexpr const char* kReportOtherKeys = "\033[>4;1m";
constexpr const char* kPlainOtherKeys = "\033[>4;0m";

using Clock = std::chrono::steady_clock;

// True when DOS key bytes hold a key that ends the program from the
// too-small notice: Esc, Ctrl-C, q or Q (extended keys are two bytes, a 0
// and a scan code, and never count).
bool quitsUnderNotice(const std::vector<uint8_t>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    uint8_t b = keys[i];
    if (b == 0) {
      ++i;
      continue;
    }
    if (b == 27 || b == 3 || b == 'q' || b == 'Q') return true;
  }
  return false;
}

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8. The
// program's own locale stays "C".
bool utf8Locale() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  } else {  // a locale that is not installed: trust its name
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* v = std::getenv(name);
      if (v && *v) {
        utf8 = strcasestr(v, "utf-8") || strcasestr(v, "utf8");
        break;
      }
    }
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

// ---------------------------------------------------------------------------
// The backend
// ---------------------------------------------------------------------------

class TerminalBackend : public pc::Backend {
 public:
  TerminalBackend(Capabilities caps, KeyboardSetup keys, int in, int out)
      : renderer_(std::move(caps)), decoder_(std::move(keys)), in_(in), out_(out) {
    std::string smkx = terminfo::sequence("smkx");
    std::string rmkx = terminfo::sequence("rmkx");
    start_ = smkx + kReportOtherKeys;
    if (!renderer_.caps().utf8) start_ += terminfo::sequence("enacs");
    stop_ = std::string(kPlainOtherKeys) + rmkx;
    bell_ = terminfo::sequence("bel");
    if (bell_.empty()) bell_ = "\a";
    tty::Counts c = tty::counts();
    resizesSeen_ = c.resized;
    resumesSeen_ = c.resumed;
    updateSize();
  }

  // Takes the terminal: raw mode and the input modes this program reads.
  void start() {
    tty::enterRaw();
    tty::write(start_);
    updateLeaveBytes();
  }

  void present() override {
    handleSignals();
    draw();
  }

  bool waitInput(int timeout_ms) override {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
      handleSignals();
      int wait = -1;
      if (timeout_ms >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        wait = static_cast<int>(std::max<long long>(left.count(), 0));
      }
      pollfd fds[2] = {{in_, POLLIN, 0}, {tty::wakeFd(), POLLIN, 0}};
      int n = poll(fds, tty::wakeFd() >= 0 ? 2 : 1, wait);
      if (n > 0 && (fds[0].revents & POLLIN)) {
        if (readKeys()) return true;
      } else if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        hangUp();
      } else if (n == 0) {
        return false;
      }
      if (timeout_ms >= 0 && Clock::now() >= deadline) return false;
    }
  }

  void tone(int, int ms) override {
    tty::write(bell_);
    sleep(ms);
  }

  void sleep(int ms) override {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
  }

  int fontRows() override {
    updateSize();
    return termRows_;
  }

  bool monochrome() override { return renderer_.caps().colors == 0; }

  void beginChild() override {
    draw();
    tty::write(renderer_.restore() + stop_);
    tty::leaveRaw();
    // Type-ahead is dropped: what was typed before the child started is
    // neither the child's nor, afterwards, the program's.
    tcflush(in_, TCIFLUSH);
    tty::setChildRunning(true);
    decoder_.reset();
  }

  void endChild() override {
    tty::setChildRunning(false);
    tty::Counts c = tty::counts();
    resizesSeen_ = c.resized;
    resumesSeen_ = c.resumed;
    start();
    // The child may have drawn anything: the next present sends the whole
    // screen, once the program has put its own screen back.
    renderer_.invalidate();
    updateSize();
  }

  void shutdown(int status) override {
    if (closed_) return;
    closed_ = true;
    std::string out = renderer_.restore() + stop_;
    // After a fatal error the message stays, and so does the too-small
    // notice; the prompt starts a fresh line.
    if ((status != 0 && renderer_.cursorColumn() != 0) || renderer_.showingNotice()) out += "\r\n";
    tty::write(out);
    tty::leaveRaw();
    tty::close();
  }

 private:
  // Sends what changed on the screen, and keeps the signal handlers' way out
  // up to date.
  void draw() {
    const pc::Machine& m = pc::machine();
    Frame f{m.video, m.rows, m.cursor_row, m.cursor_col, cursorLook(m.cursor_start, m.cursor_end)};
    std::string out = renderer_.render(f);
    if (!out.empty()) tty::write(out);
    updateLeaveBytes();
  }

  // Acts on resize and continue signals that came since the last look.
  void handleSignals() {
    tty::Counts c = tty::counts();
    bool resized = c.resized != resizesSeen_;
    bool resumed = c.resumed != resumesSeen_;
    resizesSeen_ = c.resized;
    resumesSeen_ = c.resumed;
    if (!resized && !resumed) return;
    if (resumed) {  // back from a stop: the terminal is ours again, redraw it all
      start();
      renderer_.invalidate();
    }
    updateSize();
    draw();
  }

  // Reads what the terminal sent and decodes it, waiting a moment for the
  // rest of an unfinished sequence. Returns true when key bytes were added.
  bool readKeys() {
    std::vector<uint8_t> keys;
    readSome(keys);
    while (decoder_.pending()) {
      pollfd p{in_, POLLIN, 0};
      int n = poll(&p, 1, kEscapeWaitMs);
      if (n > 0 && (p.revents & POLLIN)) {
        readSome(keys);
      } else if (n > 0) {
        hangUp();
      } else if (n == 0) {
        std::vector<uint8_t> rest = decoder_.flush();
        keys.insert(keys.end(), rest.begin(), rest.end());
      }
    }
    // Keys typed while the screen cannot be shown are dropped, but for those
    // that quit: the notice must not hold the user.
    if (!keys.empty() && renderer_.tooSmall(pc::machine().rows)) {
      if (quitsUnderNotice(keys)) pc::exitProgram(0);
      return false;
    }
    if (keys.empty()) return false;
    auto& buffer = pc::machine().keys;
    buffer.insert(buffer.end(), keys.begin(), keys.end());
    return true;
  }

  void readSome(std::vector<uint8_t>& keys) {
    char buf[1024];
    ssize_t n = read(in_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) hangUp();
    std::vector<uint8_t> got = decoder_.feed(std::string_view(buf, static_cast<size_t>(n)));
    keys.insert(keys.end(), got.begin(), got.end());
  }

  // The terminal went away: end as a hangup does.
  [[noreturn]] void hangUp() {
    tty::leaveRaw();
    tty::close();
    signal(SIGHUP, SIG_DFL);
    raise(SIGHUP);
    std::_Exit(1);
  }

  void updateSize() {
    winsize ws{};
    int cols = 0, rows = 0;
    if (ioctl(out_, TIOCGWINSZ, &ws) == 0) {
      cols = ws.ws_col;
      rows = ws.ws_row;
    }
    if (cols <= 0) cols = terminfo::number("cols");
    if (rows <= 0) rows = terminfo::number("lines");
    termCols_ = cols > 0 ? cols : 80;
    termRows_ = rows > 0 ? rows : 24;
    renderer_.setTerminalSize(termCols_, termRows_);
  }

  // What a fatal signal or a stop sends: modes back, cursor below the screen.
  void updateLeaveBytes() {
    int bottom = std::min(pc::machine().rows, termRows_) - 1;
    std::string leave = renderer_.restore() + stop_ +
                        terminfo::expand(renderer_.caps().cup, std::max(bottom, 0), 0) + "\r\n";
    if (leave != leave_) {
      leave_ = leave;
      tty::setLeaveBytes(leave_);
    }
  }

  Renderer renderer_;
  KeyDecoder decoder_;
  int in_;
  int out_;
  std::string start_;   // keypad and key reports on
  std::string stop_;    // ... and off
  std::string bell_;
  std::string leave_;   // the handlers' copy, as last handed over
  int termCols_ = 80;
  int termRows_ = 24;
  unsigned long resizesSeen_ = 0;
  unsigned long resumesSeen_ = 0;
  bool closed_ = false;
};

}  // namespace

pc::Backend* open(std::string& error) {
  if (!isatty(STDIN_FILENO)) {
    error = "standard input is not a terminal";
    return nullptr;
  }
  if (!isatty(STDOUT_FILENO)) {
    error = "standard output is not a terminal";
    return nullptr;
  }
  bool utf8 = utf8Locale();
  if (!terminfo::load(nullptr, STDOUT_FILENO, error)) return nullptr;
  if (!tty::open(STDIN_FILENO, STDOUT_FILENO)) {
    error = "cannot read the terminal's modes";
    return nullptr;
  }
  const char* noColor = std::getenv("NO_COLOR");
  bool mono = noColor && *noColor;
  static TerminalBackend* backend = nullptr;
  if (!backend)
    backend = new TerminalBackend(terminfo::capabilities(utf8, mono), terminfo::keyboard(utf8),
                                  STDIN_FILENO, STDOUT_FILENO);
  backend->start();
  return backend;
}

}  // namespace terminal
