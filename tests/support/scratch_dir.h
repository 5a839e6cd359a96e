// A test machine that works in a fresh temporary directory ("work", the
// current directory) with PATH emptied and the state directory (the saves'
// journals) in "state" beside it; the current directory, PATH and
// XDG_STATE_HOME are put back afterwards.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace fs = std::filesystem;

class ScratchDirTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    oldCwd_ = fs::current_path();
    if (const char* p = getenv("PATH")) oldPath_ = p;
    if (const char* p = getenv("XDG_STATE_HOME")) oldStateHome_ = p;
    std::string pattern = (fs::temp_directory_path() / "mo-cfg-test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "work");
    fs::current_path(root_ / "work");
    setenv("PATH", "", 1);
    setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    if (oldPath_)
      setenv("PATH", oldPath_->c_str(), 1);
    else
      unsetenv("PATH");
    if (oldStateHome_)
      setenv("XDG_STATE_HOME", oldStateHome_->c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
    fs::remove_all(root_);
  }

  // The scratch root, and a directory under it created on first use.
  const fs::path& root() const { return root_; }
  fs::path dir(const std::string& name) {
    fs::create_directories(root_ / name);
    return root_ / name;
  }
  // PATH made of directories under the root, in this order.
  void setPath(const std::vector<std::string>& names) {
    std::string path;
    for (const auto& n : names) {
      if (!path.empty()) path += ':';
      path += (root_ / n).string();
    }
    setenv("PATH", path.c_str(), 1);
  }

  static void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in a directory, sorted.
  static std::vector<std::string> names(const fs::path& d) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Lines joined with CR LF, each line ended.
  static std::string dosLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
  }

 private:
  fs::path oldCwd_, root_;
  std::optional<std::string> oldPath_;
  std::optional<std::string> oldStateHome_;
};
