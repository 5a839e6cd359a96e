// A scratch directory, made the current one, with programs the launcher can
// run; the environment and the current directory are put back afterwards.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"

class LauncherTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    oldCwd_ = std::filesystem::current_path();
    char pattern[] = "/tmp/mo-cfg-launch-XXXXXX";
    root_ = mkdtemp(pattern);
    work_ = root_ / "work";
    std::filesystem::create_directories(work_);
    std::filesystem::current_path(work_);
    for (const char* name : {"COMSPEC", "SHELL", "PATH", "SWAPDIR", "TEMP", "TMP", "RECORD_DIR",
                             "EXIT_CODE", "CHILD_ACTION", "MO_TEST_MARK"}) {
      const char* v = std::getenv(name);
      savedEnv_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    setenv("RECORD_DIR", root_.c_str(), 1);
    unsetenv("EXIT_CODE");
    unsetenv("CHILD_ACTION");
    recorder_ = (root_ / "record.sh").string();
    writeProgram(recorder_, kRecorder);
    setenv("COMSPEC", recorder_.c_str(), 1);
  }

  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    for (const auto& [name, value] : savedEnv_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::filesystem::remove_all(root_);
  }

  // A shell script that records its arguments (one "[arg]" a line), its
  // working directory and MO_TEST_MARK, runs CHILD_ACTION and exits with
  // EXIT_CODE.
  static constexpr const char* kRecorder =
      "#!/bin/sh\n"
      ": > \"$RECORD_DIR/args\"\n"
      "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$RECORD_DIR/args\"; done\n"
      "printf '%s\\n' \"$0\" > \"$RECORD_DIR/argv0\"\n"
      "pwd > \"$RECORD_DIR/cwd\"\n"
      "printf '%s\\n' \"${MO_TEST_MARK-unset}\" > \"$RECORD_DIR/env\"\n"
      "if [ -n \"$CHILD_ACTION\" ]; then eval \"$CHILD_ACTION\"; fi\n"
      "exit ${EXIT_CODE:-0}\n";

  static void writeProgram(const std::filesystem::path& path, const std::string& text,
                           mode_t mode = 0755) {
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
  }

  // A recording record's lines ("args", "argv0", "cwd", "env").
  std::vector<std::string> record(const char* name) const {
    std::ifstream in(root_ / name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::filesystem::path oldCwd_, root_, work_;
  std::string recorder_;
  std::map<std::string, std::optional<std::string>> savedEnv_;
};
