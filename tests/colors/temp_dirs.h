// A test machine that runs inside a fresh temporary directory, with PATH
// emptied; the working directory and PATH are put back afterwards.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"

class TempDirTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    oldCwd_ = std::filesystem::current_path();
    if (const char* p = std::getenv("PATH")) oldPath_ = p;
    std::string pattern = (std::filesystem::temp_directory_path() / "mo-cfg-colors.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::filesystem::create_directory(root_ / "work");
    std::filesystem::current_path(root_ / "work");
    setenv("PATH", "", 1);
  }
  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    if (oldPath_)
      setenv("PATH", oldPath_->c_str(), 1);
    else
      unsetenv("PATH");
    std::filesystem::remove_all(root_);
  }

  // A directory beside the working one, created on first use.
  std::filesystem::path dir(const std::string& name) {
    std::filesystem::create_directories(root_ / name);
    return root_ / name;
  }

  static void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in a directory, sorted.
  static std::vector<std::string> names(const std::filesystem::path& d) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(d)) out.push_back(e.path().filename());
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
  std::filesystem::path oldCwd_, root_;
  std::optional<std::string> oldPath_;
};
