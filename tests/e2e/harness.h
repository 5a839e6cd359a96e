// A real terminal for end-to-end runs: a program in a pseudo-terminal whose
// output is fed into a terminal emulator (libvterm) that tests can read.
//
// Screen positions count from 1 (row 1 to rows, column 1 to cols), as the
// program's own screens do. Colours are read back as PC colour numbers
// (0 black, 1 blue, 4 red, 7 grey, 15 white) whatever way the program sent
// them (ANSI 16 colours, bold as bright, 256-colour indices, RGB).
//
// Waiting never asserts a time: waitFor polls for a condition on a settled
// screen and gives up only after a generous timeout, so slow machines pass
// and broken programs fail with a readable screen dump.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

// How long a wait lasts by default before giving up: long enough for a
// loaded machine with two busy cores (the program is fast there too; the
// machine may not be).
constexpr int kDefaultTimeoutMs = 20000;

// How long after a key the screen cannot count as settled yet, unless the
// program has run since (the key may still be on its way to it); see
// Terminal::unsettled.
constexpr int kQuietMs = 30;

// The program under test: MO_CFG_BIN from the environment (set by CTest), else
// the path this binary was built with.
std::string programPath();

// How to start a program.
struct Options {
  std::string program;                // path to run; empty: programPath()
  std::vector<std::string> args;      // arguments after argv[0]
  int rows = 25;                      // terminal size
  int cols = 80;
  std::string term = "xterm-256color";  // TERM of the child
  std::string cwd;                    // working directory; empty: the caller's
  // The child's whole environment besides TERM ("NAME=value"). Empty: a small
  // one of PATH=/usr/bin:/bin, HOME=cwd, LANG=C.UTF-8. Either way the
  // sanitizers' settings of this process (ASAN_OPTIONS, UBSAN_OPTIONS) are
  // added, ahead of any the list gives, whose settings win.
  std::vector<std::string> env;
  bool stdinIsTerminal = true;  // false: standard input is /dev/null
  // Run the program as a job-control shell does: a session leader stays its
  // parent and the program is the terminal's foreground process group, so
  // that a stop signal stops it (in a group without such a parent, an
  // orphaned one, the kernel ignores SIGTSTP).
  bool jobControl = false;
  // The terminal answers nothing the program asks (device attributes,
  // cursor reports), as a plain pseudo-terminal or a serial line does.
  bool silent = false;
  // The program is a relay that runs the program under test as its child
  // (tests/relay): the child's work counts too when the screen is settled.
  bool followChildren = false;
  // runPlain only: standard output goes to this file instead of the pipe
  // (for example /dev/full); "-" starts the program with it closed.
  std::string plainStdout;
};

// One cell of the emulated terminal.
struct Cell {
  std::string text;   // UTF-8; a blank for an empty cell
  int fg = 7;         // PC colour 0..15 (bold makes 0..7 bright)
  int bg = 0;         // PC colour 0..15
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool fgDefault = false;  // the terminal's default foreground (read as 7)
  bool bgDefault = false;  // the terminal's default background (read as 0)
  // The colours as sent in 24-bit form (CSI 38;2;r;g;b m, 48;2...): each
  // 0xRRGGBB, -1 when sent another way.
  long fgRgb = -1;
  long bgRgb = -1;
  // Text and colours are what a viewer sees; compares as such.
  bool operator==(const Cell& o) const {
    return text == o.text && fg == o.fg && bg == o.bg && blink == o.blink &&
           reverse == o.reverse;
  }
};

// Cursor position (1-based) and visibility.
struct Cursor {
  int row = 1;
  int col = 1;
  bool visible = true;
};

// What a whole screen shows, to compare before and after a pop-up.
struct Snapshot {
  int rows = 0;
  int cols = 0;
  std::vector<Cell> cells;  // row-major
  Cursor cursor;
  bool operator==(const Snapshot& o) const {
    return rows == o.rows && cols == o.cols && cells == o.cells;
  }
  // The cells that differ, as "row,col: 'a' 7/0 -> 'b' 15/4" lines (at most
  // `limit`).
  std::string diff(const Snapshot& other, int limit = 10) const;
};

// The outcome of a plain run (no terminal on standard input).
struct PlainResult {
  int status = -1;      // exit status, or 128 + signal
  std::string out;      // standard output
  std::string err;      // standard error
};

// Runs a program with standard input from /dev/null and its output captured
// through pipes; waits for it to end (at most timeout_ms, then kills it).
PlainResult runPlain(const Options& options, int timeout_ms = kDefaultTimeoutMs);

// The small environment a run gets when Options::env is empty: PATH of the
// system directories only (so no stray MO.KEY or MO.CFG is found along it),
// HOME, LANG=C.UTF-8.
std::vector<std::string> defaultEnvironment(const std::string& home);

// A fresh temporary directory, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Path of a file inside the directory.
  std::string file(std::string_view name) const;

 private:
  std::string path_;
};

// Copies for a run as another (unprivileged) user, who may not be able to
// enter the build tree: a clone under a directory of mode 0700 (in /root, or
// under mktemp -d) keeps every other user out of it. The copies live in one
// directory per test process that every user can enter, made on first use
// and removed when the process ends.
// The program under test (programPath()) with its help files beside it.
std::string programForOtherUsers();
// Any other file they must reach (a library to preload); its copy's path.
std::string fileForOtherUsers(const std::string& path);
// Options that run `o`'s program (empty: the program under test) as user and
// group `id`, without supplementary groups, through setpriv, from those
// copies.
Options asOtherUser(Options o, unsigned id = 65534);

// Reads a whole file; empty when it does not exist.
std::string readFile(const std::string& path);
// Splits DOS text at CR LF; `ok` is false when a line ends without CR.
std::vector<std::string> dosLines(const std::string& text, bool* ok = nullptr);

// A program running in a pseudo-terminal, with the terminal it draws on.
class Terminal {
 public:
  explicit Terminal(Options options);
  ~Terminal();  // kills the program if it still runs
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Starts the program. False, with the reason, when it cannot.
  bool start(std::string* error = nullptr);
  // The program's process (under jobControl, not the child this forked).
  pid_t pid() const { return programPid_; }

  // --- Keys: sent as a real terminal (xterm) encodes them, honouring the
  // cursor-key and keypad modes the program set.
  // One key by name: "Esc", "Enter", "Tab", "Space", "Backspace", "Up",
  // "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "F1".."F12",
  // a single character "a", and modifiers in front: "Shift-Tab",
  // "Ctrl-F1", "Alt-x", "Ctrl-a", "Alt-Shift-F2".
  void press(std::string_view key);
  // Text as typed, in one write (as a paste or quick typing arrives).
  void type(std::string_view text);
  // Bytes exactly as given.
  void sendRaw(std::string_view bytes);
  // A mouse click (button 1 pressed and released) on a cell, reported as the
  // emulator does in the mouse mode the program set (nothing without one).
  void click(int row, int col);
  // The mouse reporting mode the program set: 0 none, 1 clicks, 2 drags,
  // 3 all motion.
  int mouseMode() const { return mouseMode_; }
  // Whether the program ever set a mouse reporting mode.
  bool mouseEverOn() const { return mouseEverOn_; }

  // --- Output: reads what the program wrote, feeding the emulator.
  // Reads whatever arrives within timeout_ms (0: only what is there now).
  // Returns true when something was read. MO_CFG_E2E_READ_CHUNK=n in the
  // environment reads at most n bytes at a time, so that every frame arrives
  // in pieces (tests/e2e/stress.sh can run the suite so).
  bool pump(int timeout_ms);
  // The test steps' wait: polls `condition` while reading output and returns
  // true once it holds on a settled screen (see settled), false after
  // timeout_ms, with the reason and the screen on standard error. After the
  // program ended, the condition on the final screen.
  bool waitFor(const std::function<bool()>& condition,
               int timeout_ms = kDefaultTimeoutMs);
  // waitFor a row (or from column `col` on) to begin with `text`.
  bool waitForText(int row, std::string_view text, int col = 1,
                   int timeout_ms = kDefaultTimeoutMs);
  // Empty when the screen is settled, else why not: no key on its way (see
  // kQuietMs) and none waiting unread in the terminal; neither the program
  // nor a program it started running or pausing on a timer, but waiting
  // (for input, for a child, stopped); and nothing more to read, so that
  // the screen shows all the program wrote and no more is on its way.
  // Where /proc does not tell what a process waits for, no output for
  // kQuietMs either. Reads output.
  std::string unsettled();
  bool settled() { return unsettled().empty(); }
  // For timing (the benchmark): true as soon as `condition` holds, settled
  // or not; false after timeout_ms or when the program ended without it.
  bool waitUntil(const std::function<bool()>& condition,
                 int timeout_ms = kDefaultTimeoutMs);
  // Reads until the program has been silent for quiet_ms (at most
  // timeout_ms). Returns the time of the last byte read.
  std::chrono::steady_clock::time_point settle(int quiet_ms = 100,
                                               int timeout_ms = kDefaultTimeoutMs);

  // --- The screen.
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  Cell cell(int row, int col) const;
  // Text of a row from column `from` to `to` (inclusive; -1 the last).
  std::string rowText(int row, int from = 1, int to = -1) const;
  // Row text without trailing blanks.
  std::string rowTrimmed(int row) const;
  // All rows, trimmed, joined with line feeds, with the cursor; for failure
  // messages.
  std::string dump() const;
  Cursor cursor() const;
  Snapshot snapshot() const;
  // Number of bells the program rang.
  int bells() const { return bells_; }
  // xterm's modifyOtherKeys level as the program last set it (CSI > 4 ; n m;
  // 0 before it set any).
  int modifyOtherKeys() const { return modifyOtherKeys_; }
  // The terminal's palette as the program changed it: colours set (OSC 4 ;
  // index ; colour, one per index) and put back (OSC 104, each).
  int paletteSets() const { return paletteSets_; }
  int paletteResets() const { return paletteResets_; }
  // The palette as it stands after those: each index set and not put back,
  // and the colour it was given ("rgb:AA/AA/AA").
  const std::map<int, std::string>& palette() const { return palette_; }

  // Writes to the terminal as another program on it would (a shell while
  // the program is stopped).
  void writeToTerminal(std::string_view bytes);
  // True while the program is stopped (by SIGTSTP, SIGSTOP).
  bool stopped() const;

  // Sets a new size on the pseudo-terminal (the kernel sends SIGWINCH) and
  // resizes the emulator to match.
  void resize(int rows, int cols);

  // --- Counters.
  // Bytes the program wrote to the terminal so far.
  std::uint64_t bytesWritten() const { return bytes_; }
  // CPU time (user + system) the program used so far, from /proc (its main
  // thread; after the end, from wait4).
  std::chrono::microseconds cpuTime() const;
  // Peak resident memory (VmHWM) in KiB, from /proc; -1 when unknown.
  long peakRssKiB() const;

  // --- The end.
  // Waits up to timeout_ms for the program to end. True when it did; its
  // status is then exitStatus() (128 + signal when a signal ended it).
  bool waitExit(int timeout_ms = kDefaultTimeoutMs);
  bool exited() const { return exited_; }
  int exitStatus() const { return status_; }
  // Resource usage of the ended program (wait4).
  const rusage& usage() const { return usage_; }

  // The terminal's modes before the program started and now (from the slave
  // side, which this process keeps open).
  const termios& modesBefore() const { return before_; }
  termios modesNow() const;

 private:
  friend struct TerminalCallbacks;
  bool reap(bool block);
  void notePalette(std::string_view bytes);
  void applyPaletteCommand();
  std::string programBusy(bool* blind) const;

  Options options_;
  int rows_;
  int cols_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;         // the child forked
  pid_t programPid_ = -1;  // the program (pid_ unless jobControl)
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
  int mouseMode_ = 0;
  bool mouseEverOn_ = false;
  int bells_ = 0;
  int modifyOtherKeys_ = 0;
  int paletteSets_ = 0;
  int paletteResets_ = 0;
  std::map<int, std::string> palette_;
  int oscState_ = 0;     // notePalette: 0 text, 1 after Esc, 2 in a command, 3 Esc in it
  std::string osc_;      // the command so far
  bool reading_ = false;  // the emulator is reading output: what it sends is an answer
  std::string partial_;  // the start of a UTF-8 character whose rest is still to come
  std::uint64_t bytes_ = 0;
  std::chrono::steady_clock::time_point lastOutput_{};
  std::chrono::steady_clock::time_point lastInput_{};
  std::string slicesAtInput_;  // the child's CPU slices when a key was sent
  bool exited_ = false;
  int status_ = -1;
  rusage usage_{};
  termios before_{};
  long ticksPerSecond_ = 100;
};

// Compares the modes that a full-screen program changes and must put back
// (local, input and output flags, VMIN, VTIME). Empty when equal, else the
// differences.
std::string modesDiffer(const termios& a, const termios& b);

}  // namespace e2e
