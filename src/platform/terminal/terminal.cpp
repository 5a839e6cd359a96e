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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "platform/pc/pc.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/mouse_report.h"
#include "platform/terminal/palette.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_state.h"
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

// xterm's metaSendsEscape (DEC private mode 1036) on and off: Alt-a then
// comes as Esc a instead of the 8-bit character U+00E1.
constexpr const char* kMetaEscape = "\033[?1036h";
constexpr const char* kMetaPlain = "\033[?1036l";

// Asked once at start, before any mode is set: does the terminal speak the
// kitty keyboard protocol (CSI ? u, answered CSI ? flags u), does it know
// synchronized output, and does it send Meta as Esc already (DECRQM for DEC
// private modes 2026 and 1036, answered CSI ? mode ; Ps $ y)? The key
// decoder picks out the answers; terminals that know none stay silent.
//
// Then what it is: its name and version (XTVERSION, CSI > q, answered DCS >
// | text ST), its secondary device attributes (CSI > c), its answerback
// (ENQ), and last the primary device attributes (CSI c), which every
// terminal answers: once they are in, so is every other answer.
constexpr const char* kQueries = "\033[?u\033[?2026$p\033[?1036$p\033[>q\033[>c\005\033[c";

// The number `text` says when it is one above 0, else `otherwise`.
int positive(const char* text, int otherwise) {
  if (!text) return otherwise;
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && n > 0 && n <= 9999 ? static_cast<int>(n) : otherwise;
}

// How long the rest of an answer to the start-up queries is waited for once
// part of it came: a terminal sends each answer in one write, but a slow
// link may cut it, and no key begins as an answer does.
constexpr int kAnswerRestWaitMs = 500;

// The kitty keyboard protocol: push flag 1 (disambiguate escape codes; every
// key that the plain encoding cannot tell apart comes as CSI ... u, Esc as
// CSI 27 u) and pop it again.
constexpr const char* kPushKittyKeys = "\033[>1u";
constexpr const char* kPopKittyKeys = "\033[<u";

// Synchronized output around a frame: the terminal shows it whole.
constexpr const char* kBeginFrame = "\033[?2026h";
constexpr const char* kEndFrame = "\033[?2026l";

// Mouse reporting: button presses and releases (DEC mode 1000) in the SGR
// form CSI < b ; x ; y M (mode 1006), which has no limit on the column.
constexpr const char* kMouseOn = "\033[?1000h\033[?1006h";
constexpr const char* kMouseOff = "\033[?1006l\033[?1000l";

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

const char* environment(const char* name) { return std::getenv(name); }

// ---------------------------------------------------------------------------
// The backend
// ---------------------------------------------------------------------------

class TerminalBackend : public pc::Backend {
 public:
  TerminalBackend(const Options& options, Capabilities caps, KeyboardSetup keys, int in, int out)
      : options_(options), renderer_(caps), decoder_(std::move(keys)), plainCaps_(std::move(caps)), in_(in), out_(out) {
    std::string smkx = terminfo::sequence("smkx");
    std::string rmkx = terminfo::sequence("rmkx");
    start_ = smkx + kReportOtherKeys;
    if (!renderer_.caps().utf8) start_ += terminfo::sequence("enacs");
    stop_ = std::string(kPlainOtherKeys) + rmkx;
    if (options_.mouse) {
      start_ += kMouseOn;
      stop_ = kMouseOff + stop_;
    }
    bell_ = terminfo::sequence("bel");
    if (bell_.empty()) bell_.push_back('\a');  // BEL
    tty::Counts c = tty::counts();
    resizesSeen_ = c.resized;
    resumesSeen_ = c.resumed;
    updateSize();
  }

  // The start-up queries (kQueries) went out: their answers are picked out
  // of the input whenever they come.
  void asked() { decoder_.expectSelfReport(); }

  // Recognises the terminal from what is known before it answers (its
  // environment, TERM) and sets up the palette form for that. Nothing waits
  // for the answers: they are applied as they arrive (see applyAnswers).
  // Returns a line to show before the screen starts, or an empty one.
  std::string begin() {
    recognise();
    applyPalette();
    return notice_;
  }

  pc::TerminalFacts terminalFacts() override {
    pc::TerminalFacts facts;
    facts.knownBy = knownBy_;
    if (!type_) return facts;
    facts.name = std::string(type_->name);
    for (const KeptKey& k : keptKeys(type_->name)) facts.kept.push_back({std::string(k.key), std::string(k.why)});
    return facts;
  }

  // Takes the terminal: raw mode and the input modes this program reads.
  // The modes go out with the next frame, in the same write.
  void start() {
    if (!tty::inRaw()) tty::enterRaw();  // open() set it already to ask its questions
    unsent_ += start_ + palette_.set;
    started_ = true;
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
    tty::write(frame() + renderer_.restore() + stopBytes());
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
    // The last screen and the way out go in one write.
    handleSignals();
    std::string out = frame() + renderer_.restore() + stopBytes();
    // After a fatal error the message stays, and so does the too-small
    // notice; the prompt starts a fresh line.
    if ((status != 0 && renderer_.cursorColumn() != 0) || renderer_.showingNotice()) out += "\r\n";
    tty::write(out);
    tty::leaveRaw();
    tty::close();
    // The screen covered what was said before it started: said again below it.
    if (!notice_.empty()) std::fprintf(stderr, "mo-cfg: %s\n", notice_.c_str());
  }

 private:
  // Sends what changed on the screen, and keeps the signal handlers' way out
  // up to date.
  void draw() {
    std::string out = frame();
    if (!out.empty()) tty::write(out);
    updateLeaveBytes();
  }

  // The bytes that bring the terminal up to date: modes not sent yet, then
  // what changed on the screen.
  std::string frame() {
    const pc::Machine& m = pc::machine();
    Frame f{m.video.data(), m.rows, m.cursorRow, m.cursorCol, cursorLook(m.cursorStart, m.cursorEnd)};
    // A hidden cursor stands on what the screen has selected, for readers
    // that follow the cursor.
    if (f.cursor == CursorLook::Hidden && m.selectionRow >= 0) {
      f.cursorRow = m.selectionRow;
      f.cursorCol = m.selectionCol;
      if (options_.visibleCursor) f.cursor = CursorLook::Normal;
    }
    std::string out = renderer_.render(f);
    if (!out.empty() && decoder_.replies().syncOutput) out = kBeginFrame + out + kEndFrame;
    out.insert(0, unsent_);
    unsent_.clear();
    return out;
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
      int n = poll(&p, 1, decoder_.pendingAnswer() ? kAnswerRestWaitMs : kEscapeWaitMs);
      if (n > 0 && (p.revents & POLLIN)) {
        readSome(keys);
      } else if (n > 0) {
        hangUp();
      } else if (n == 0) {
        std::vector<uint8_t> rest = decoder_.flush();
        keys.insert(keys.end(), rest.begin(), rest.end());
      }
    }
    takeReplies();
    bool changed = decoder_.replies().self != recognised_ && applyAnswers();
    std::vector<pc::InputEvent> events = decoder_.takeEvents();
    // Keys typed while the screen cannot be shown are dropped, but for those
    // that quit: the notice must not hold the user. Mouse events are dropped.
    if (renderer_.tooSmall(pc::machine().rows)) {
      if (quitsUnderNotice(keys)) pc::exitProgram(0);
      return false;
    }
    if (keys.empty() && events.empty()) return changed;
    pc::queueKeys(keys);
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    for (pc::InputEvent& e : events) {
      clicks_.count(e, ms);
      pc::queueEvent(std::move(e));
    }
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

  // Acts on the terminal's answers to the start-up queries: Meta as Esc and
  // the kitty keyboard protocol are turned on now, and off again wherever
  // the other modes go. Only a terminal that said Meta as Esc is off gets it
  // turned on (and off at the end): one that had it on keeps it, and one
  // that has not answered yet is left as it is, so an early end never resets
  // a mode the terminal had. Until then its 8-bit Meta is read as Alt.
  void takeReplies() {
    const TerminalReplies& r = decoder_.replies();
    bool changed = false;
    if (r.metaEscapeReset && !metaEscape_) {
      metaEscape_ = true;
      tty::write(kMetaEscape);
      start_ += kMetaEscape;
      stop_ = kMetaPlain + stop_;
      changed = true;
    }
    if (r.kittyKeyboard && !kittyKeys_) {
      kittyKeys_ = true;
      tty::write(kPushKittyKeys);
      start_ += kPushKittyKeys;
      stop_ = kPopKittyKeys + stop_;
      changed = true;
    }
    if (changed) updateLeaveBytes();
  }

  // Which terminal this is, from what it said so far; its key quirks go to
  // the decoder.
  void recognise() {
    recognised_ = decoder_.replies().self;
    type_ = terminal::recognise(recognised_, environment, processAncestors, &knownBy_);
    decoder_.setQuirks(type_ ? type_->keys : KeyQuirks{});
  }

  // The terminal said more of itself: everything that follows from which
  // terminal it is follows the new answer, as if it had come at once (key
  // quirks, palette form, and for the program the facts and what its screens
  // show of them). True when the terminal turned out to be another one.
  bool applyAnswers() {
    const TerminalType* before = type_;
    recognise();
    if (type_ == before) return false;
    applyPalette();
    updateLeaveBytes();
    pc::terminalChanged();
    return true;
  }

  // Makes the PC's own colours (--pc-palette) reach the terminal in the form
  // it takes, undoing the form set for what it was taken for before.
  void applyPalette() {
    if (!options_.pcPalette) return;
    if (plainCaps_.colors == 0) {
      notice_ = "--pc-palette: this terminal shows no colours here";
      return;
    }
    PaletteForm form = paletteForm();
    if (form == paletteForm_) return;
    // The colours redefined for the last form go back at once; before the
    // start, nothing was sent yet, and start() sends the new ones.
    if (started_) unsent_ += palette_.reset;
    palette_ = pcPaletteStrings(form);
    if (started_) unsent_ += palette_.set;
    Capabilities caps = plainCaps_;
    if (form == PaletteForm::Direct) usePcColours(caps);
    if (form == PaletteForm::Direct || paletteForm_ == PaletteForm::Direct) renderer_.setCaps(std::move(caps));
    else if (paletteForm_) renderer_.invalidate();  // the new colours on every cell
    notice_.clear();
    if (form == PaletteForm::None)
      notice_ = "--pc-palette: " + std::string(type_->name) +
                " takes neither 24-bit colours nor a new palette: its own colours stay";
    else if (form == PaletteForm::Direct && type_ && type_->nearest256)
      notice_ = "--pc-palette: " + std::string(type_->name) + " shows the nearest of its 256 colours";
    paletteForm_ = form;
  }

  // How the PC's colours get onto this terminal.
  PaletteForm paletteForm() const {
    if (terminfo::directColour(std::getenv("COLORTERM")) || (type_ && type_->direct)) return PaletteForm::Direct;
    return type_ ? type_->palette : PaletteForm::Osc4;
  }

  // What puts the terminal's modes and colours back.
  std::string stopBytes() const { return palette_.reset + stop_; }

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
    // Where the terminal does not say, COLUMNS and LINES do, and else the
    // description.
    if (cols <= 0) cols = positive(std::getenv("COLUMNS"), terminfo::number("cols"));
    if (rows <= 0) rows = positive(std::getenv("LINES"), terminfo::number("lines"));
    termCols_ = cols > 0 ? cols : 80;
    termRows_ = rows > 0 ? rows : 24;
    renderer_.setTerminalSize(termCols_, termRows_);
  }

  // What a fatal signal or a stop sends: modes back, cursor below the screen.
  void updateLeaveBytes() {
    int bottom = std::min(pc::machine().rows, termRows_) - 1;
    std::string leave = renderer_.restore() + stopBytes() +
                        renderer_.cursorAddress(std::max(bottom, 0), 0) + "\r\n";
    if (leave != leave_) {
      leave_ = leave;
      tty::setLeaveBytes(leave_);
    }
  }

  Options options_;
  Renderer renderer_;
  KeyDecoder decoder_;
  SelfReport recognised_;            // the answers type_ was recognised from
  const TerminalType* type_ = nullptr;  // which terminal this is; null: not known
  std::string knownBy_;              // what told type_ (or what did not)
  Capabilities plainCaps_;           // the renderer's colours before --pc-palette
  std::optional<PaletteForm> paletteForm_;  // the form set up for --pc-palette
  PaletteStrings palette_;           // its strings, sent with start() and at the end
  std::string notice_;               // what --pc-palette has to say, said again at the end
  ClickCounter clicks_;  // tells double clicks
  int in_;
  int out_;
  std::string start_;   // keypad, key reports and Meta as Esc on
  std::string stop_;    // ... and off
  std::string unsent_;  // modes start() set, for the next frame to send
  std::string bell_;
  std::string leave_;   // the handlers' copy, as last handed over
  int termCols_ = 80;
  int termRows_ = 24;
  unsigned long resizesSeen_ = 0;
  unsigned long resumesSeen_ = 0;
  bool closed_ = false;
  bool started_ = false;  // start() sent the modes
  bool kittyKeys_ = false;  // the kitty keyboard protocol is pushed
  bool metaEscape_ = false;  // Meta as Esc turned on by the program
};

// True when a locale's name says that it uses UTF-8: its codeset, after the
// dot and before any @modifier, is UTF-8 or utf8 in any case.
bool namesUtf8(const char* name) {
  const char* dot = std::strchr(name, '.');
  if (!dot) return false;
  std::string codeset(dot + 1, std::strcspn(dot + 1, "@"));
  return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "UTF8") == 0;
}

}  // namespace

// A name that says UTF-8 is taken at its word, and C and POSIX are ASCII,
// without loading the locale's tables; any other name is asked of the C
// library.
bool utf8Locale() {
  const char* name = "";  // the C locale where none is set
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(variable);
    if (v && *v) {
      name = v;
      break;
    }
  }
  if (namesUtf8(name)) return true;
  if (!*name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) return false;
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  } else {  // a locale that is not installed: trust its name
    utf8 = strcasestr(name, "utf-8") || strcasestr(name, "utf8");
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

pc::Backend* open(const Options& options, std::string& error, std::string& notice) {
  notice.clear();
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
  if (terminalState.backend) {
    static_cast<TerminalBackend*>(terminalState.backend.get())->start();
    return terminalState.backend.get();
  }
  // The questions go out first; the terminal answers while the rest of the
  // set-up is worked out.
  tty::enterRaw();
  tty::write(kQueries);
  const char* noColor = std::getenv("NO_COLOR");
  bool mono = noColor && *noColor;
  auto* backend = new TerminalBackend(options, terminfo::capabilities(utf8, mono), terminfo::keyboard(utf8),
                                STDIN_FILENO, STDOUT_FILENO);
  backend->asked();
  notice = backend->begin();
  backend->start();
  terminalState.backend.reset(backend);
  return backend;
}

}  // namespace terminal
