// Random keys in bursts, with the signals a terminal and a desktop send, at
// random moments: at the menu, in the screens, while the ALT-S shell
// starts, runs and ends, and while the program leaves. The program is a
// session leader on its pseudo-terminal, as when a terminal emulator starts
// it. Whatever happens, it never hangs: once it has put the terminal back
// it ends by itself, and SIGTERM ends it from anywhere, with the terminal's
// modes as they were and no process of its shell left behind.
//
// MO_CFG_SOAK_SEED=n replays one run; MO_CFG_SOAK_ROUNDS=n makes it longer.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "e2e/fixture.h"

namespace {

// The processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> out;
  std::istringstream in(
      e2e::readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t child; in >> child;) out.push_back(child);
  return out;
}

// The processes of the session led by `sid` that have not ended, as
// "pid state command" lines; empty when none is left.
std::string sessionLeft(pid_t sid) {
  std::string left;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (getsid(std::stoi(name)) != sid) continue;
    std::string stat = e2e::readFile("/proc/" + name + "/stat");
    std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z') continue;
    left += name + " " + stat[paren + 2] + " " + stat.substr(0, paren + 1) + "\n";
  }
  return left;
}

// What the random steps are made of: key bursts as a terminal sends them,
// several keys in one write or in writes a moment apart ('|' between them),
// and signals, to the program or to its process group (as the terminal
// sends them for the keys).
struct Step {
  const char* name;
  std::string bytes;  // written to the terminal; empty for a signal
  int signal = 0;
};

const std::vector<Step>& steps() {
  static const std::vector<Step> all = {
      {"ALT-S", "\033s"},
      {"ALT-S Ctrl-Z", "\033s\x1a"},
      {"ALT-S | Ctrl-Z", "\033s|\x1a"},
      {"ALT-S | Ctrl-C", "\033s|\x03"},
      {"ALT-S | keys", "\033s|echo hi\r"},
      {"exit", "exit\r"},
      {"exit | Ctrl-Z", "exit\r|\x1a"},
      {"Esc", "\033"},
      {"Esc | Ctrl-Z", "\033|\x1a"},
      {"Esc | Ctrl-C", "\033|\x03"},
      {"1", "1"},
      {"2", "2"},
      {"Down Right", "\033[B\033[C"},
      {"F1", "\033OP"},
      {"Enter", "\r"},
      {"Ctrl-Z", "\x1a"},
      {"Ctrl-C", "\x03"},
      {"Ctrl-S", "\x13"},
      {"Ctrl-Q", "\x11"},
      {"N", "N"},
      {"SIGTSTP", "", SIGTSTP},
      {"SIGCONT", "", SIGCONT},
      {"SIGWINCH", "", SIGWINCH},
      {"SIGCHLD", "", SIGCHLD},
  };
  return all;
}

class Soak : public E2eTest {};

TEST_F(Soak, RandomKeysAndSignalsNeverHangTheProgram) {
  unsigned seed = std::random_device{}();
  if (const char* s = std::getenv("MO_CFG_SOAK_SEED")) seed = unsigned(std::strtoul(s, nullptr, 10));
  int rounds = 30;
  if (const char* r = std::getenv("MO_CFG_SOAK_ROUNDS")) rounds = std::atoi(r);
  SCOPED_TRACE("MO_CFG_SOAK_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  // A pause from 10 µs to 50 ms, as likely within any tenfold range: the
  // moments of a start or an end are a fraction of a millisecond apart.
  auto pause = [&] {
    double us = 10 * std::pow(5000.0, std::uniform_real_distribution<double>(0, 1)(random));
    std::this_thread::sleep_for(std::chrono::microseconds(long(us)));
  };

  for (int round = 0; round < rounds; ++round) {
    // A sanitizer build writes its reports to files here, not on the screen.
    std::string reports = dir().file("sanitizer");
    ASSERT_TRUE(startAtMenu(options({"SHELL=/bin/sh", "COMSPEC=/bin/sh", "PS1=$ ",
                                     "ASAN_OPTIONS=log_path=" + reports,
                                     "UBSAN_OPTIONS=print_stacktrace=1:log_path=" + reports})));
    e2e::Terminal& t = term();
    pid_t program = t.pid();
    std::string log = "round " + std::to_string(round) + ":";
    int count = 4 + pick(12);
    for (int step = 0; step < count && !t.exited(); ++step) {
      const Step& s = steps()[pick(int(steps().size()))];
      log += std::string(" ") + s.name;
      if (s.signal == SIGWINCH) {
        t.resize(25 + pick(3), 80 + pick(20));
      } else if (s.signal) {
        bool group = pick(2);
        log += group ? " to the group" : "";
        kill(group ? -program : program, s.signal);
      } else {
        std::size_t from = 0;
        for (std::size_t bar; (bar = s.bytes.find('|', from)) != std::string::npos; from = bar + 1) {
          t.sendRaw(s.bytes.substr(from, bar - from));
          pause();
        }
        t.sendRaw(s.bytes.substr(from));
      }
      pause();
      t.pump(0);
    }
    // Output stopped by Ctrl-S is let go, as a user would.
    t.sendRaw("\x11");
    // Leaving: once the terminal is put back and no child runs, the
    // program ends by itself.
    auto leaving = [&] {
      return !t.exited() && childrenOf(program).empty() &&
             e2e::modesDiffer(t.modesBefore(), t.modesNow()).empty() && t.modifyOtherKeys() == 0;
    };
    t.waitFor([&] { return t.exited() || !leaving(); }, 5000);
    EXPECT_FALSE(leaving()) << log << "\nput the terminal back but did not end:\n" << t.dump();
    if (!t.exited()) {
      kill(program, SIGTERM);
      if (!t.waitExit(10000)) {
        ADD_FAILURE() << log << "\nSIGTERM did not end it:\n" << t.dump();
        kill(program, SIGKILL);
        t.waitExit();
        return;
      }
    }
    EXPECT_EQ(e2e::modesDiffer(t.modesBefore(), t.modesNow()), "") << log;
    // Polled: waitFor looks only once after the end. An ending process is
    // still listed for a moment after its parent has been told.
    std::string left = sessionLeft(program);
    for (int i = 0; i < 500 && !left.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      left = sessionLeft(program);
    }
    EXPECT_EQ(left, "") << log << "\nprocesses of its session live on";
    for (const auto& e : std::filesystem::directory_iterator(dir().path()))
      if (e.path().filename().string().rfind("sanitizer", 0) == 0)
        ADD_FAILURE() << log << "\n" << e2e::readFile(e.path());
    if (HasFailure()) return;
  }
}

}  // namespace
