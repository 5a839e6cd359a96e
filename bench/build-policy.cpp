// mo-cfg-policy-bench: what a build's optimisation costs and saves, for
// builds of the same program side by side: the page faults of a start (to
// the menu and out with Esc, in a pseudo-terminal), and the instructions
// each key of the key editor runs, counted by callgrind.
//
// A key's instructions are those of a run that presses it n times beyond
// one that does not, over n: the start, the editor's opening and the end
// are the same in both and drop out. The keys go back and forth (Down, Up;
// PgDn, PgUp) so that every one of them moves.
//
// The CPU of a cursor move is measured the same way, without callgrind, over
// 200 moves; it includes the kernel's share (the terminal's reads and
// writes), which instructions counted in the program leave out.
//
// Usage: mo-cfg-policy-bench [--runs N] [--keys N] [--valgrind PATH] NAME=PROGRAM...
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

struct Build {
  std::string name;
  std::string program;
  std::vector<double> faults;  // one start each
  std::vector<double> startCpu;  // the CPU of the same starts (µs)
  double gridKey = NAN;        // instructions of a cursor move in the key grid
  double listKey = NAN;        // instructions of a page move in the key list
  std::vector<double> gridCpu;  // CPU of a cursor move in the key grid (µs), one run each
};

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

e2e::Options options(const std::string& program, const e2e::TempDir& dir) {
  e2e::Options o;
  o.program = program;
  o.cwd = dir.path();
  o.env = e2e::defaultEnvironment(dir.path());
  return o;
}

bool menuShown(e2e::Terminal& t) { return t.rowText(9).rfind("Select (1) or (2).", 0) == 0; }

// One start to the menu and out: its page faults, minor and major, and its
// CPU in µs.
void start(Build& build) {
  e2e::TempDir dir;
  e2e::Terminal t(options(build.program, dir));
  if (!t.start() || !t.waitUntil([&] { return menuShown(t); }, 5000)) return;
  t.settle(40, 3000);
  t.press("Esc");
  if (!t.waitExit(5000)) return;
  build.faults.push_back(double(t.usage().ru_minflt + t.usage().ru_majflt));
  build.startCpu.push_back(double(t.cpuTime().count()));
}

// The CPU of a run that opens the key editor, presses `keys` (each once the
// screen has settled) and ends, in µs.
double runCpu(const std::string& program, const std::vector<std::string>& keys) {
  e2e::TempDir dir;
  e2e::Terminal t(options(program, dir));
  auto settled = [] { return true; };
  if (!t.start() || !t.waitUntil([&] { return menuShown(t); }, 5000)) return NAN;
  t.press("1");
  if (!t.waitFor([&] { return t.rowText(25).rfind("          F1 │", 0) == 0; })) return NAN;
  for (const std::string& key : keys) {
    t.press(key);
    if (!t.waitFor(settled)) return NAN;
  }
  t.press("Esc");
  if (!t.waitExit(5000)) return NAN;
  return double(t.cpuTime().count());
}

// The instructions of a run under callgrind: the key editor opened, `keys`
// pressed in turn (each once the screen has settled), and out. NAN when the
// run did not get through.
double instructions(const std::string& valgrind, const std::string& program, bool list,
                    const std::vector<std::string>& keys) {
  e2e::TempDir dir;
  e2e::Options o = options(valgrind, dir);
  const std::string out = dir.file("callgrind.out");
  o.args = {"--tool=callgrind", "--callgrind-out-file=" + out, "--log-file=" + dir.file("valgrind.log"),
            program};
  e2e::Terminal t(o);
  const int slow = 60000;  // the program runs some fifty times slower
  auto settled = [] { return true; };
  if (!t.start() || !t.waitFor([&] { return menuShown(t); }, slow)) return NAN;
  t.press("1");
  if (!t.waitFor([&] { return t.rowText(25).rfind("          F1 │", 0) == 0; }, slow)) return NAN;
  if (list) {
    t.press("Tab");
    if (!t.waitFor(settled, slow)) return NAN;
  }
  for (const std::string& key : keys) {
    t.press(key);
    if (!t.waitFor(settled, slow)) return NAN;
  }
  for (int i = 0; i < (list ? 3 : 2) && !t.exited(); ++i) {
    t.press("Esc");
    t.waitFor(settled, slow);
  }
  if (!t.waitExit(slow)) return NAN;
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) return std::atof(line.c_str() + 8);
  return NAN;
}

// The instructions of one key of a pair that goes back and forth.
double perKey(const std::string& valgrind, const std::string& program, bool list, const char* there,
              const char* back, int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back(i % 2 ? back : there);
  double with = instructions(valgrind, program, list, keys);
  double without = instructions(valgrind, program, list, {});
  return (with - without) / n;
}

// A build to measure: `program` made absolute, as the runs start it in
// directories of their own.
Build build(const std::string& name, const std::string& program) {
  Build b;
  b.name = name;
  char* real = realpath(program.c_str(), nullptr);
  b.program = real ? real : program;
  std::free(real);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  int keys = 16;
  std::string valgrind = "/usr/bin/valgrind";
  std::vector<Build> builds;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--keys" && i + 1 < argc) keys = std::max(2, std::atoi(argv[++i]));
    else if (arg == "--valgrind" && i + 1 < argc) valgrind = argv[++i];
    else if (auto eq = arg.find('='); eq != std::string::npos && eq > 0)
      builds.push_back(build(arg.substr(0, eq), arg.substr(eq + 1)));
    else {
      std::fprintf(stderr, "usage: %s [--runs N] [--keys N] [--valgrind PATH] NAME=PROGRAM...\n", argv[0]);
      return 2;
    }
  }
  if (builds.empty()) builds.push_back(build("mo-cfg", e2e::programPath()));
  // The starts interleaved, the order reversed every other round, so that
  // no build always comes first.
  for (int run = 0; run < runs; ++run)
    for (std::size_t b = 0; b < builds.size(); ++b) {
      start(builds[run % 2 ? builds.size() - 1 - b : b]);
    }
  // The CPU of a cursor move, from runs of many moves and of none.
  std::vector<std::string> moves;
  for (int i = 0; i < 200; ++i) moves.push_back(i % 2 ? "Up" : "Down");
  for (int run = 0; run < std::max(3, runs / 4); ++run)
    for (std::size_t b = 0; b < builds.size(); ++b) {
      Build& build = builds[run % 2 ? builds.size() - 1 - b : b];
      build.gridCpu.push_back((runCpu(build.program, moves) - runCpu(build.program, {})) / moves.size());
    }
  bool haveValgrind = access(valgrind.c_str(), X_OK) == 0;
  if (!haveValgrind) std::fprintf(stderr, "mo-cfg-policy-bench: no %s: no instruction counts\n", valgrind.c_str());
  for (Build& build : builds) {
    if (!haveValgrind) break;
    std::fprintf(stderr, "callgrind: %s\n", build.name.c_str());
    build.gridKey = perKey(valgrind, build.program, false, "Down", "Up", keys);
    build.listKey = perKey(valgrind, build.program, true, "PgDn", "PgUp", keys);
  }
  std::printf("%-24s %13s %13s %13s %13s %13s\n", "build", "start", "start", "grid key", "list page", "grid key");
  std::printf("%-24s %13s %13s %13s %13s %13s\n", "", "(faults)", "(CPU, µs)", "(instr.)", "(instr.)", "(CPU, µs)");
  for (const Build& b : builds)
    std::printf("%-24s %13.0f %13.0f %13.0f %13.0f %13.1f\n", b.name.c_str(), median(b.faults), median(b.startCpu),
                b.gridKey, b.listKey, median(b.gridCpu));
  return 0;
}
