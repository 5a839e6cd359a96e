#include "platform/dos/process.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/critical.h"
#include "platform/dos/faults.h"
#include "platform/pc/pc.h"
#include "support/fixture.h"

namespace {

class DosProcessTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    oldCwd_ = std::filesystem::current_path();
    char pattern[] = "/tmp/mo-cfg-proc-XXXXXX";
    dir_ = mkdtemp(pattern);
    for (const char* name : {"COMSPEC", "SHELL"}) {
      const char* v = std::getenv(name);
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_)
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    // A test that changes into the scratch directory must not leave the
    // tests after it in a directory removed.
    std::filesystem::current_path(oldCwd_);
    std::filesystem::remove_all(dir_);
  }

  std::string script(const char* name, const std::string& body, mode_t mode = 0755) {
    std::string path = (dir_ / name).string();
    // The temporary stream closes at the end of this statement. Linux refuses to execute a file
    // still open for writing, so it must not live on until the script runs.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), mode);
    return path;
  }

  // True while process `pid` exists and has not ended (a zombie has).
  static bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain spaces or ')', so the search
    // is for the last one. In "12 (a) b) Z 1" the state letter is two characters past it. A
    // process that is gone gives empty text, hence false.
    std::size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z';
  }

  int run(const std::string& path) {
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    return dos::execProgram(path.c_str(), argv, dos::environment());
  }

  std::filesystem::path dir_;
  std::filesystem::path oldCwd_;  // the current directory before the test
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DosProcessTest, ComspecFallsBackToShellThenBinSh) {
  struct Case {
    const char *comspec, *shell, *want;
  };
  const Case cases[] = {
      {"/x/cmd", "/bin/zsh", "/x/cmd"},
      {nullptr, "/bin/zsh", "/bin/zsh"},
      {"", "/bin/zsh", "/bin/zsh"},
      {nullptr, nullptr, "/bin/sh"},
      {nullptr, "", "/bin/sh"},
  };
  for (const Case& c : cases) {
    c.comspec ? setenv("COMSPEC", c.comspec, 1) : unsetenv("COMSPEC");
    c.shell ? setenv("SHELL", c.shell, 1) : unsetenv("SHELL");
    EXPECT_EQ(dos::getEnv("COMSPEC"), c.want);
  }
  unsetenv("SHELL");
  EXPECT_EQ(dos::getEnv("SHELL"), "");  // no fallback for other names
}

TEST_F(DosProcessTest, ProgramFilesAreExecutableRegularFiles) {
  EXPECT_TRUE(dos::isProgramFile(script("run", "exit 0").c_str()));
  EXPECT_FALSE(dos::isProgramFile(script("plain", "exit 0", 0644).c_str()));
  // A directory has execute bits too, so checking permission alone would accept it.
  EXPECT_FALSE(dos::isProgramFile(dir_.c_str()));
  EXPECT_FALSE(dos::isProgramFile((dir_ / "missing").c_str()));
  EXPECT_FALSE(dos::isProgramFile(""));
}

TEST_F(DosProcessTest, ChildEndsBecomeDosReturnCodes) {
  EXPECT_EQ(run(script("ok", "exit 0")), 0);
  EXPECT_EQ(run(script("seven", "exit 7")), 7);
  // 0x100 lies just above the exit codes 0 to 255, so a child ended by a signal can't be taken for
  // one that exited.
  EXPECT_EQ(run(script("killed", "kill -KILL $$")), 0x100);
  // A child that stops cannot be resumed by anyone: it is ended, with the
  // program it started (same group), and the wait returns.
  std::string pids = (dir_ / "pids").string();
  EXPECT_EQ(run(script("stops", "sleep 30 & echo $! > " + pids + "\nkill -STOP $$\nexit 3")),
            0x100);
  pid_t grandchild = 0;
  std::ifstream(pids) >> grandchild;
  ASSERT_GT(grandchild, 0);
  // The grandchild is not ours to wait for, so it is polled for at most 500 x 10 ms = 5 s. That is
  // well short of its 30 s sleep: it can't pass by ending on its own.
  for (int i = 0; i < 500 && running(grandchild); ++i) usleep(10000);
  EXPECT_FALSE(running(grandchild)) << "the stopped child's group lives on";
  EXPECT_EQ(run((dir_ / "missing").string()), -1);
  EXPECT_EQ(run(script("plain", "exit 0", 0644)), -1);
  // Six runs, counting the two that returned -1.
  EXPECT_EQ(pc().children, 6);  // the terminal was handed over each time
}

// The child runs in a process group of its own, and keys waiting when it
// starts are dropped.
TEST_F(DosProcessTest, ChildHasItsOwnGroupAndNoTypeAhead) {
  std::string out = (dir_ / "pgid").string();
  pc::queueKeys(std::vector<uint8_t>{'x', 0, 31});
  EXPECT_EQ(run(script("group", "ps -o pgid= -p $$ | tr -d ' ' > " + out)), 0);
  pid_t pgid = 0;
  std::ifstream(out) >> pgid;
  EXPECT_GT(pgid, 0);
  EXPECT_NE(pgid, getpgrp());
  EXPECT_FALSE(pc::keyBuffered());
}

TEST_F(DosProcessTest, InterruptFromTheTerminalIsTheChildsAlone) {
  struct sigaction mine {}, before {}, after {};
  // A SIGINT that got through to this handler would end the whole test program, so it can't go
  // unnoticed.
  mine.sa_handler = [](int) { std::abort(); };
  sigemptyset(&mine.sa_mask);
  sigaction(SIGINT, &mine, &before);
  // Ctrl-C on the terminal reaches the waiting program too (here sent to it
  // alone): it is ignored meanwhile. The child starts with SIGINT at its
  // default (bit 1 of SigIgn clear), not inheriting the ignore.
  EXPECT_EQ(run(script("intr",
                       "ign=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)\n"
                       "[ $(( 0x$ign & 2 )) -eq 0 ] || exit 6\n"
                       "kill -INT $PPID\nsleep 0.1\nexit 5")),
            5);
  // One call puts the original handler back and fetches the one in force after the run.
  sigaction(SIGINT, &before, &after);
  EXPECT_EQ(after.sa_handler, mine.sa_handler);  // the program's handler is back
}

TEST_F(DosProcessTest, DirectoryOperationsMeetTheCriticalErrorVector) {
  // Static, so that the lambda can count without a capture and still convert to a plain function
  // pointer.
  static int calls;
  calls = 0;
  dos::setCriticalVector([](int code) {
    ++calls;
    EXPECT_EQ(code, 2);
    return 1;
  });
  std::string sub = (dir_ / "sub").string();
  // The fault strikes once: the handler answers 1, the retry succeeds, and the count rises by one.
  dos::injectFault(dos::Op::Directory, ETIMEDOUT);
  EXPECT_EQ(dos::makeDirectory(sub.c_str()), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(std::filesystem::is_directory(sub));

  dos::injectFault(dos::Op::Directory, EHOSTDOWN);
  EXPECT_EQ(dos::changeDirectory(sub.c_str()), 0);
  EXPECT_EQ(calls, 2);

  // Ordinary failures are answered without the vector.
  std::string file = (dir_ / "f").string();
  std::ofstream(file) << "x";
  EXPECT_EQ(dos::changeDirectory(file.c_str()), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(dos::makeDirectory(sub.c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(calls, 2);
}

TEST_F(DosProcessTest, ClockIsLocalTimeUnlessATestSetsOne) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  dos::DateTime d = dos::getDateTime();
  // `tm` counts years from 1900 and months from 0, so December 1999 is 99 and 11 there but 1999
  // and 12 in `DateTime`.
  EXPECT_EQ(d.year, t.tm_year + 1900);
  EXPECT_EQ(d.month, t.tm_mon + 1);
  EXPECT_EQ(d.day, t.tm_mday);
  dos::setClock([] { return dos::DateTime{1999, 12, 31, 23, 59}; });
  EXPECT_EQ(dos::getDateTime().year, 1999);
}

}  // namespace
