// mo-cfg-bench: how fast and how lean mo-cfg is in a real terminal, beside
// Debian's `dialog` showing a comparable two-item menu.
//
// Every figure is the median of several runs. Times run from the moment a
// key is sent (or the program started) to the last byte the program wrote
// for it; bytes are what it wrote for that step. CPU is user and system
// time; memory is the peak resident set and, at the same moment, the
// proportional and the private set. Both programs run with the same PATH
// (the caller's unless --path gives one). Prints a table and one JSON
// line. Figures a run could not take (a screen that did not answer) show as
// n/a.
//
// The CPU of a start is measured for mo-cfg as built (the shared C++ runtime
// by default) and with the runtime linked in, each beside its floor: a C++
// program that does nothing, linked the same way. dialog's and whiptail's
// starts are set beside their own floors, programs that do nothing linked
// as each of them is.
//
//   mo-cfg-bench [--runs N] [--idle-seconds S] [--mo-cfg PATH] [--peer PATH]
//                [--path DIRS] [--static PATH] [--floor PATH]
//                [--floor-static PATH] [--start-only 1]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// ---------------------------------------------------------------- figures

// One measured quantity, with the samples of every run for mo-cfg and for
// the peer.
struct Metric {
  std::string key;    // JSON name
  std::string label;  // table label
  std::vector<double> ours;
  std::vector<double> peer;
};

// The metrics in the order they are printed.
class Figures {
 public:
  Metric& operator()(const std::string& key, const std::string& label) {
    for (Metric& m : metrics_)
      if (m.key == key) return m;
    metrics_.push_back({key, label, {}, {}});
    return metrics_.back();
  }
  const std::deque<Metric>& all() const { return metrics_; }

 private:
  std::deque<Metric> metrics_;  // a deque: references stay valid as it grows
};

// Median of the samples; NaN when there are none.
double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string number(double v) {
  if (std::isnan(v)) return "n/a";
  char text[32];
  if (std::fabs(v) >= 100 || v == std::floor(v))
    std::snprintf(text, sizeof text, "%.0f", v);
  else
    std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

std::string json(double v) { return std::isnan(v) ? "null" : number(v); }

// ---------------------------------------------------------------- steps

// Sends a key and waits for its effect: `done` when given, else any change
// on the screen; then for the program to go quiet.
struct Step {
  bool ok = false;
  double ms = NAN;
  double bytes = NAN;
};

// A live screen (one that keeps redrawing itself) is timed to the moment
// `done` holds instead, and its bytes are those written up to then.
Step act(e2e::Terminal& t, const char* key, std::function<bool()> done = nullptr,
         bool live = false) {
  Step s;
  e2e::Snapshot before = t.snapshot();
  std::uint64_t bytes0 = t.bytesWritten();
  auto t0 = Clock::now();
  t.press(key);
  if (!done) done = [&] { return !(t.snapshot() == before); };
  if (!t.waitUntil(done, 3000)) return s;
  s.ok = true;
  if (live) {
    s.ms = msSince(t0, Clock::now());
    s.bytes = double(t.bytesWritten() - bytes0);
    return s;
  }
  auto last = t.settle(40, 3000);
  s.ms = msSince(t0, last);
  s.bytes = double(t.bytesWritten() - bytes0);
  return s;
}

void record(Figures& f, const std::string& key, const std::string& what, const Step& s,
            bool peer = false) {
  if (!s.ok) return;
  Metric& time = f(key + "_ms", what + " (ms)");
  Metric& bytes = f(key + "_bytes", what + " (bytes)");
  (peer ? time.peer : time.ours).push_back(s.ms);
  (peer ? bytes.peer : bytes.ours).push_back(s.bytes);
}

// CPU used (per cent of one core) over `seconds` while the program waits.
double cpuWhileIdle(e2e::Terminal& t, double seconds) {
  auto cpu0 = t.cpuTime();
  auto t0 = Clock::now();
  auto end = t0 + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) t.pump(50);
  auto cpu1 = t.cpuTime();
  double wall = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  return 100.0 * double((cpu1 - cpu0).count()) / wall;
}

// Starts a program and measures the time to `ready` and the bytes written
// until it goes quiet.
bool startTo(e2e::Terminal& t, const std::function<bool()>& ready, Figures& f,
             const std::string& key, const std::string& what, bool peer) {
  auto t0 = Clock::now();
  if (!t.start() || !t.waitUntil(ready, 5000)) return false;
  Step s{true, msSince(t0, Clock::now()), NAN};
  t.settle(40, 3000);
  s.bytes = double(t.bytesWritten());
  record(f, key, what, s, peer);
  return true;
}

// Presses a key that should end the program; the time until it has ended.
void exitDelay(e2e::Terminal& t, const char* key, Figures& f, bool peer) {
  auto t0 = Clock::now();
  t.press(key);
  if (!t.waitExit(5000)) return;
  Metric& m = f("esc_exit_ms", "lone Esc at the menu to exit (ms)");
  (peer ? m.peer : m.ours).push_back(msSince(t0, Clock::now()));
}

// A "Name:   123 kB" field of a /proc status or smaps file; -1 when absent.
long kibField(const std::string& text, const std::string& name) {
  std::size_t at = text.find("\n" + name + ":");
  if (at == std::string::npos) return -1;
  return std::atol(text.c_str() + at + name.size() + 2);
}

// Peak resident set, and the anonymous resident set, the proportional set
// (shared pages divided among the processes that map them) and the private
// set (pages no other process maps) as they are now.
void memory(e2e::Terminal& t, Figures& f, bool peer) {
  auto add = [&](const char* key, const char* label, long kib) {
    if (kib <= 0) return;
    Metric& m = f(key, label);
    (peer ? m.peer : m.ours).push_back(double(kib));
  };
  add("peak_rss_kib", "peak resident memory (KiB)", t.peakRssKiB());
  // A /proc file of the program after a line feed, so that every field,
  // the first too, follows one.
  auto procFile = [&](const char* name) {
    std::string text = "\n";
    return text += e2e::readFile("/proc/" + std::to_string(t.pid()) + "/" + name);
  };
  // The part of the resident set that is the program's own heap and stack:
  // unlike the rest, it does not vary with what the page cache holds.
  std::string status = procFile("status");
  add("anon_rss_kib", "anonymous resident memory (KiB)", kibField(status, "RssAnon"));
  std::string rollup = procFile("smaps_rollup");
  add("pss_kib", "proportional set (KiB)", kibField(rollup, "Pss"));
  long clean = kibField(rollup, "Private_Clean"), dirty = kibField(rollup, "Private_Dirty");
  if (clean >= 0 && dirty >= 0) add("private_kib", "private set (KiB)", clean + dirty);
}

// The start-up CPU figures: mo-cfg as built, with the C++ runtime linked in,
// the floor of each (dialog's figure is set beside these four), and what
// each build spends above its floor.
const char* const kStartFigures[][2] = {
    {"cpu_to_menu_and_out_ms", "CPU: start, menu, Esc, end (ms)"},
    {"cpu_to_menu_and_out_static_ms", "  the same, C++ runtime linked in (ms)"},
    {"floor_cpu_ms", "CPU: a C++ program that does nothing (ms)"},
    {"floor_static_cpu_ms", "  the same, C++ runtime linked in (ms)"},
    {"above_floor_ms", "CPU above the floor (ms)"},
    {"above_floor_static_ms", "  above the floor, C++ runtime linked in (ms)"},
};

// CPU of a whole run, start to the menu on screen and out with Esc, with no
// other key; recorded under the start figure `figure` (dialog: all four).
void cpuToMenuAndOut(e2e::Terminal& t, const std::function<bool()>& ready, Figures& f, int figure,
                     bool peer) {
  if (!t.start() || !t.waitUntil(ready, 5000)) return;
  t.settle(40, 3000);
  t.press("Esc");
  if (!t.waitExit(5000)) return;
  double ms = double(t.cpuTime().count()) / 1000;
  for (int i = 0; i < 4; ++i) {
    if (!peer && i != figure) continue;
    Metric& m = f(kStartFigures[i][0], kStartFigures[i][1]);
    (peer ? m.peer : m.ours).push_back(ms);
  }
}

// ---------------------------------------------------------------- mo-cfg

struct Settings {
  int runs = 5;
  double idleSeconds = 2;
  std::string moCfg;
  std::string peer = "/usr/bin/dialog";
  std::string whiptail = "/usr/bin/whiptail";  // a second peer, for its start alone
  std::string path;  // PATH of both programs
  std::string moCfgStatic;   // mo-cfg with the C++ runtime linked in
  std::string floor;         // the floors: programs that do nothing, linked
  std::string floorStatic;   // as mo-cfg and as mo-cfg-static are
  std::string dialogFloor;   // and as the peers are (empty: not built)
  std::string whiptailFloor;
  bool startOnly = false;    // the start-up CPU figures alone
};

// The small environment of the end-to-end runs with the benchmark's PATH.
std::vector<std::string> environment(const Settings& s, const e2e::TempDir& dir) {
  std::vector<std::string> env = e2e::defaultEnvironment(dir.path());
  for (std::string& v : env)
    if (v.rfind("PATH=", 0) == 0) v = "PATH=" + s.path;
  return env;
}

// A fresh working directory and a small environment for each run.
e2e::Options moCfgOptions(const Settings& s, const e2e::TempDir& dir) {
  e2e::Options o;
  o.program = s.moCfg;
  o.cwd = dir.path();
  o.env = environment(s, dir);
  o.env.push_back("SHELL=/bin/sh");
  o.env.push_back("COMSPEC=/bin/sh");
  o.env.push_back("PS1=$ ");
  return o;
}

bool menuShown(e2e::Terminal& t) { return t.rowText(9).rfind("Select (1) or (2).", 0) == 0; }

// Finds `text` anywhere on the screen.
bool onScreen(const e2e::Terminal& t, const std::string& text) {
  for (int row = 1; row <= t.rows(); ++row)
    if (t.rowText(row).find(text) != std::string::npos) return true;
  return false;
}

// Help opens with F1 over the current screen and closes with ESC. The
// first F1 of a run also looks for the help files.
void helpRoundTrip(e2e::Terminal& t, Figures& f, bool first = false) {
  e2e::Snapshot before = t.snapshot();
  auto cpu0 = t.cpuTime();
  Step open = act(t, "F1", [&] { return onScreen(t, "(ESC) EXIT"); });
  record(f, "help_open", "F1: open help", open);
  if (!open.ok) return;
  if (first)
    f("first_help_cpu_ms", "CPU of the first F1, help files found (ms)")
        .ours.push_back(double((t.cpuTime() - cpu0).count()) / 1000);
  record(f, "help_close", "ESC: close help", act(t, "Esc", [&] { return t.snapshot() == before; }));
}

// At the menu: start, idle, help, ALT-M, ALT-S, Esc.
void runMenu(const Settings& s, Figures& f) {
  e2e::TempDir dir;
  e2e::Terminal t(moCfgOptions(s, dir));
  if (!startTo(t, [&] { return menuShown(t); }, f, "start", "start to menu on screen", false))
    return;
  f("idle_cpu_pct", "CPU while idle at the menu (% of a core)")
      .ours.push_back(cpuWhileIdle(t, s.idleSeconds));
  helpRoundTrip(t, f, true);

  e2e::Snapshot menu = t.snapshot();
  Step info = act(
      t, "Alt-m",
      [&] { return t.rowText(17, 12).rfind("  SYSTEM TIME: ", 0) == 0 && t.cell(17, 28).text != " "; },
      true);
  record(f, "sysinfo_open", "ALT-M: open system information", info);
  if (info.ok) {
    std::uint64_t bytes0 = t.bytesWritten();
    double cpu = cpuWhileIdle(t, s.idleSeconds);
    f("sysinfo_cpu_pct", "CPU with system information open (% of a core)").ours.push_back(cpu);
    f("sysinfo_bytes_per_s", "bytes/s with system information open")
        .ours.push_back(double(t.bytesWritten() - bytes0) / s.idleSeconds);
    record(f, "sysinfo_close", "key: close system information",
           act(t, "x", [&] { return t.snapshot() == menu; }));
  }

  Step shell = act(t, "Alt-s", [&] { return t.rowText(4).rfind("$ ", 0) == 0; });
  record(f, "shell_open", "ALT-S: shell prompt", shell);
  if (shell.ok) {
    Step back;
    std::uint64_t bytes0 = t.bytesWritten();
    auto t0 = Clock::now();
    t.type("exit\r");
    if (t.waitUntil([&] { return t.snapshot() == menu; }, 3000)) {
      auto last = t.settle(40, 3000);
      back = {true, msSince(t0, last), double(t.bytesWritten() - bytes0)};
    }
    record(f, "shell_back", "exit: back from the shell", back);
  }
  memory(t, f, false);
  exitDelay(t, "Esc", f, false);
}

e2e::Options peerOptions(const Settings& s, const e2e::TempDir& dir);

// In a terminal that answers nothing (a plain pseudo-terminal, a serial
// line), from the start to the first whole frame of the menu, wall time:
// mo-cfg, dialog and whiptail interleaved, each starting first in turn.
void runSilentStarts(const Settings& s, Figures& f, int run) {
  const std::vector<std::string> menu = {"--menu", "Select (1) or (2).", "10", "40", "2", "1",
                                         "Key Bindings", "2", "Color Selection"};
  struct Program {
    std::string path;
    std::vector<std::string> args;
    const char* key;
    const char* label;
  };
  std::vector<Program> programs = {
      {s.moCfg, {}, "", ""},
      {s.peer, menu, "silent_start_ms", "start to menu on screen, terminal silent (ms)"},
      {s.whiptail, menu, "silent_start_whiptail_ms", "  the same, beside whiptail (ms)"},
  };
  std::rotate(programs.begin(), programs.begin() + run % 3, programs.end());
  for (const Program& p : programs) {
    if (access(p.path.c_str(), X_OK) != 0) continue;
    e2e::TempDir dir;
    e2e::Options o = p.path == s.moCfg ? moCfgOptions(s, dir) : peerOptions(s, dir);
    o.program = p.path;
    o.args = p.args;
    o.silent = true;
    e2e::Terminal t(o);
    // mo-cfg's menu whole: its banner, prompt and hidden cursor; dialog's
    // and whiptail's: the box's last item and its bottom edge.
    auto whole = [&] {
      if (p.path == s.moCfg) return menuShown(t) && t.rowText(3).find("MO-CFG") != std::string::npos;
      return onScreen(t, "Color Selection") && onScreen(t, "<Cancel>");
    };
    auto t0 = Clock::now();
    if (!t.start() || !t.waitUntil(whole, 5000)) continue;
    // mo-cfg's time on both rows, each peer's beside it.
    double ms = msSince(t0, Clock::now());
    if (p.path == s.moCfg) {
      f("silent_start_ms", "start to menu on screen, terminal silent (ms)").ours.push_back(ms);
      f("silent_start_whiptail_ms", "  the same, beside whiptail (ms)").ours.push_back(ms);
    } else {
      f(p.key, p.label).peer.push_back(ms);
    }
    t.settle(40, 3000);
    t.press("Esc");
    t.waitExit(3000);
  }
}

// Start to the menu and out, for the CPU it takes, a few times per run, for
// both builds; and the floors, started and ended.
void runStartAndExit(const Settings& s, Figures& f) {
  for (int i = 0; i < 4; ++i) {
    for (int figure = 0; figure < 2; ++figure) {
      e2e::TempDir dir;
      e2e::Options o = moCfgOptions(s, dir);
      if (figure == 1) {
        if (s.moCfgStatic.empty()) continue;
        o.program = s.moCfgStatic;
      }
      e2e::Terminal t(o);
      cpuToMenuAndOut(t, [&] { return menuShown(t); }, f, figure, false);
    }
    for (int figure = 2; figure < 4; ++figure) {
      const std::string& program = figure == 2 ? s.floor : s.floorStatic;
      if (program.empty()) continue;
      e2e::TempDir dir;
      e2e::Options o = moCfgOptions(s, dir);
      o.program = program;
      e2e::Terminal t(o);
      if (!t.start() || !t.waitExit(5000)) continue;
      f(kStartFigures[figure][0], kStartFigures[figure][1])
          .ours.push_back(double(t.cpuTime().count()) / 1000);
    }
  }
}

// A lone Esc under the kitty keyboard protocol: the terminal answers the
// start-up query for it, and Esc comes as CSI 27 u, with no wait to decide.
void runKittyEsc(const Settings& s, Figures& f) {
  e2e::TempDir dir;
  e2e::Terminal t(moCfgOptions(s, dir));
  if (!t.start() || !t.waitUntil([&] { return menuShown(t); })) return;
  t.sendRaw("\033[?0u");  // the kitty protocol is there: mo-cfg pushes its flags
  t.settle(40, 3000);
  auto t0 = Clock::now();
  t.sendRaw("\033[27u");
  if (!t.waitExit(5000)) return;
  f("esc_exit_kitty_ms", "lone Esc (kitty protocol) at the menu to exit (ms)")
      .ours.push_back(msSince(t0, Clock::now()));
}

// The key-binding editor: cursor moves, the list, tag and move, help.
void runKeyEditor(const Settings& s, Figures& f) {
  e2e::TempDir dir;
  e2e::Terminal t(moCfgOptions(s, dir));
  if (!t.start() || !t.waitUntil([&] { return menuShown(t); }, 5000)) return;
  Step open = act(t, "1", [&] { return t.rowText(25).rfind("          F1 │", 0) == 0; });
  record(f, "editor_open", "1: open key editor", open);
  if (!open.ok) return;
  for (int i = 0; i < 3; ++i) record(f, "cursor_move", "Down: cursor move (key grid; dialog's menu)", act(t, "Down"));
  record(f, "list_open", "TAB: open key list", act(t, "Tab"));
  record(f, "list_page", "PgDn: key list page", act(t, "PgDn"));
  record(f, "list_close", "ESC: close key list", act(t, "Esc"));
  act(t, "Home");
  act(t, "Down");  // F2
  record(f, "tag", "SPACE: tag a key", act(t, "Space"));
  for (int i = 0; i < 9; ++i) act(t, "Down");  // CTRL-F1
  record(f, "move", "ENTER: move the tagged function", act(t, "Enter"));
  helpRoundTrip(t, f);
  t.press("Esc");
  t.waitExit(3000);
}

// The colour screen: colour steps, schemes, help.
void runColors(const Settings& s, Figures& f) {
  e2e::TempDir dir;
  e2e::Terminal t(moCfgOptions(s, dir));
  if (!t.start() || !t.waitUntil([&] { return menuShown(t); }, 5000)) return;
  Step open = act(t, "2", [&] { return t.rowText(25).rfind("Help - Background", 0) == 0; });
  record(f, "colors_open", "2: open colour screen", open);
  if (!open.ok) return;
  for (int i = 0; i < 3; ++i) record(f, "color_step", "Right: colour step", act(t, "Right"));
  for (int i = 0; i < 4; ++i) record(f, "scheme", "D: scheme change", act(t, "D"));
  helpRoundTrip(t, f);
  t.press("Esc");
  t.waitExit(3000);
}

// ---------------------------------------------------------------- dialog

e2e::Options peerOptions(const Settings& s, const e2e::TempDir& dir) {
  e2e::Options o;
  o.program = s.peer;
  o.args = {"--menu", "Select (1) or (2).", "10", "40", "2", "1", "Key Bindings", "2",
            "Color Selection"};
  o.cwd = dir.path();
  o.env = environment(s, dir);
  return o;
}

// dialog with the same two choices: start, one cursor move, idle, memory,
// Esc; then start and exit alone, for the CPU.
void runPeer(const Settings& s, Figures& f) {
  if (!s.startOnly) {
    e2e::TempDir dir;
    e2e::Terminal t(peerOptions(s, dir));
    if (!startTo(t, [&] { return onScreen(t, "Color Selection"); }, f, "start",
                 "start to menu on screen", true))
      return;
    f("idle_cpu_pct", "CPU while idle at the menu (% of a core)")
        .peer.push_back(cpuWhileIdle(t, s.idleSeconds));
    record(f, "cursor_move", "Down: cursor move (key grid; dialog's menu)", act(t, "Down"), true);
    memory(t, f, true);
    exitDelay(t, "Esc", f, true);
  }
  for (int i = 0; i < 4; ++i) {
    e2e::TempDir dir;
    e2e::Terminal t(peerOptions(s, dir));
    cpuToMenuAndOut(t, [&] { return onScreen(t, "Color Selection"); }, f, 0, true);
  }
}

// The CPU of a whole run of `program` with `args` in the pseudo-terminal:
// to the menu (`shown` on screen) and out with Esc, or, with `shown` empty,
// to its own end.
double peerRunCpu(const Settings& s, const std::string& program, std::vector<std::string> args,
                  const char* shown) {
  e2e::TempDir dir;
  e2e::Options o = peerOptions(s, dir);
  o.program = program;
  o.args = std::move(args);
  e2e::Terminal t(o);
  if (!t.start()) return NAN;
  if (*shown) {
    if (!t.waitUntil([&] { return onScreen(t, shown); }, 5000)) return NAN;
    t.settle(40, 3000);
    t.press("Esc");
  }
  if (!t.waitExit(5000)) return NAN;
  return double(t.cpuTime().count()) / 1000;
}

// Each peer's start beside its own floor: a C program that does nothing,
// linked with the peer's shared objects (built beside the benchmark), and
// the peer itself started to print its version and end, which adds what the
// peer does before it reads its options (dialog loads the locale's tables).
// Both through the same pseudo-terminal; dialog and whiptail with the same
// menu. Above the floor is measured from the first; from the second as well,
// as the earlier results were.
void runPeerFloors(const Settings& s, Figures& f) {
  const std::vector<std::string> menu = {"--menu", "Select (1) or (2).", "10", "40", "2", "1",
                                         "Key Bindings", "2", "Color Selection"};
  struct Peer {
    const std::string& path;
    const char* version;
    const std::string& floor;
    const char* name;
  };
  for (const Peer& p : {Peer{s.peer, "--print-version", s.dialogFloor, "dialog"},
                        Peer{s.whiptail, "--version", s.whiptailFloor, "whiptail"}}) {
    if (access(p.path.c_str(), X_OK) != 0) continue;
    std::string name = p.name;
    for (int i = 0; i < 4; ++i) {
      double run = peerRunCpu(s, p.path, menu, "Color Selection");
      double version = peerRunCpu(s, p.path, {p.version}, "");
      double floor = p.floor.empty() ? NAN : peerRunCpu(s, p.floor, {}, "");
      if (!std::isnan(run)) f(name + "_cpu_ms", name + ": start, menu, Esc, end (ms)").peer.push_back(run);
      if (!std::isnan(floor)) f(name + "_floor_ms", name + ": its floor, doing nothing (ms)").peer.push_back(floor);
      if (!std::isnan(version))
        f(name + "_version_ms", name + ": " + p.version + " (ms)").peer.push_back(version);
    }
  }
}

// ---------------------------------------------------------------- output

void print(const Settings& s, const Figures& f) {
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  std::size_t entries = s.path.empty() ? 0 : 1 + std::count(s.path.begin(), s.path.end(), ':');
  std::printf("mo-cfg benchmark: median of %d runs, %ld cores, TERM=xterm-256color, 80x25\n",
              s.runs, cores);
  std::printf("peer: %s --menu with the same two items (rows named whiptail: %s); PATH of %zu entries\n\n",
              s.peer.c_str(), s.whiptail.c_str(), entries);
  std::printf("%-52s %10s %10s %8s\n", "figure", "mo-cfg", "peer", "ratio");
  for (const Metric& m : f.all()) {
    double ours = median(m.ours), peer = median(m.peer);
    double ratio = (!std::isnan(ours) && !std::isnan(peer) && peer != 0) ? ours / peer : NAN;
    std::printf("%-52s %10s %10s %8s\n", m.label.c_str(), m.ours.empty() ? "" : number(ours).c_str(),
                m.peer.empty() ? "" : number(peer).c_str(),
                m.peer.empty() ? "" : number(ratio).c_str());
  }
  std::printf("\n{\"cores\":%ld,\"runs\":%d,\"path_entries\":%zu,\"figures\":{", cores, s.runs, entries);
  bool first = true;
  for (const Metric& m : f.all()) {
    std::printf("%s\"%s\":{\"mo_cfg\":%s", first ? "" : ",", m.key.c_str(),
                json(median(m.ours)).c_str());
    if (!m.peer.empty()) std::printf(",\"dialog\":%s", json(median(m.peer)).c_str());
    std::printf("}");
    first = false;
  }
  std::printf("}}\n");
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  s.moCfg = e2e::programPath();
#ifdef MO_CFG_STATIC_BIN
  s.moCfgStatic = MO_CFG_STATIC_BIN;
  s.floor = MO_CFG_FLOOR_BIN;
  s.floorStatic = MO_CFG_FLOOR_STATIC_BIN;
#endif
#ifdef DIALOG_FLOOR_BIN
  s.dialogFloor = DIALOG_FLOOR_BIN;
#endif
#ifdef WHIPTAIL_FLOOR_BIN
  s.whiptailFloor = WHIPTAIL_FLOOR_BIN;
#endif
  if (const char* path = std::getenv("PATH")) s.path = path;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--runs")) s.runs = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--idle-seconds")) s.idleSeconds = std::atof(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--mo-cfg")) s.moCfg = argv[i + 1];
    else if (!std::strcmp(argv[i], "--peer")) s.peer = argv[i + 1];
    else if (!std::strcmp(argv[i], "--path")) s.path = argv[i + 1];
    else if (!std::strcmp(argv[i], "--static")) s.moCfgStatic = argv[i + 1];
    else if (!std::strcmp(argv[i], "--floor")) s.floor = argv[i + 1];
    else if (!std::strcmp(argv[i], "--floor-static")) s.floorStatic = argv[i + 1];
    else if (!std::strcmp(argv[i], "--start-only")) s.startOnly = std::atoi(argv[i + 1]) != 0;
    else {
      std::fprintf(stderr,
                   "usage: %s [--runs N] [--idle-seconds S] [--mo-cfg PATH] [--peer PATH] [--path DIRS]\n"
                   "       [--static PATH] [--floor PATH] [--floor-static PATH] [--start-only 1]\n",
                   argv[0]);
      return 2;
    }
  }
  bool havePeer = access(s.peer.c_str(), X_OK) == 0;
  if (!havePeer) std::fprintf(stderr, "mo-cfg-bench: %s not found; no peer figures\n", s.peer.c_str());
  Figures f;
  for (const auto& figure : kStartFigures) f(figure[0], figure[1]);  // printed first, in this order
  for (int run = 0; run < s.runs; ++run) {
    std::fprintf(stderr, "run %d of %d\n", run + 1, s.runs);
    runStartAndExit(s, f);
    for (int i = 0; i < 3; ++i) runSilentStarts(s, f, run * 3 + i);
    if (!s.startOnly) {
      runMenu(s, f);
      runKittyEsc(s, f);
      runKeyEditor(s, f);
      runColors(s, f);
    }
    if (havePeer) runPeer(s, f);
    runPeerFloors(s, f);
  }
  // What each build spends beyond its floor: the program's own start.
  for (int build = 0; build < 2; ++build) {
    double cpu = median(f(kStartFigures[build][0], kStartFigures[build][1]).ours);
    double floor = median(f(kStartFigures[build + 2][0], kStartFigures[build + 2][1]).ours);
    if (!std::isnan(cpu) && !std::isnan(floor))
      f(kStartFigures[build + 4][0], kStartFigures[build + 4][1]).ours.push_back(cpu - floor);
  }
  // Each peer's start above its floor, and mo-cfg's beside it; then the
  // same with the peer's version run as its floor.
  for (const char* name : {"dialog", "whiptail"}) {
    for (bool byVersion : {false, true}) {
      std::string n = name;
      double cpu = median(f(n + "_cpu_ms", "").peer);
      double floor = median(f(n + (byVersion ? "_version_ms" : "_floor_ms"), "").peer);
      if (std::isnan(cpu) || std::isnan(floor)) continue;
      double above = cpu - floor;
      std::string over = byVersion ? " above its version run (ms)" : ": above its floor (ms)";
      f(n + (byVersion ? "_above_version_ms" : "_above_floor_ms"), n + over).peer.push_back(above);
      for (int build = 0; build < 2; ++build) {
        double ours = median(f(kStartFigures[build + 4][0], kStartFigures[build + 4][1]).ours);
        if (std::isnan(ours) || above <= 0) continue;
        std::string key = n + (byVersion ? "_ratio_by_version" : "_ratio") + (build ? "_static" : "");
        f(key, "mo-cfg" + std::string(build ? "-static" : "") + " above floor / " + n +
                   (byVersion ? "'s above version" : "'s"))
            .peer.push_back(ours / above);
      }
    }
  }
  print(s, f);
  return 0;
}
