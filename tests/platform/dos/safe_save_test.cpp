// A save killed at any moment leaves either the whole old file or the whole
// new one, never a mix or a short file, and nothing beside it once the next
// save has run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/files.h"

namespace fs = std::filesystem;

namespace {

// Version v of the file: many lines that all name v, so a mix shows.
std::string content(int v) {
  std::string line = "version " + std::to_string(v) + " of the settings\n";
  std::string text;
  for (int i = 0; i < 2000; ++i) text += line;
  return text;
}

std::string onDisk(int v) {  // as written in text mode
  std::string text;
  for (char c : content(v)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool save(const fs::path& p, int v) {
  dos::File* f = dos::open(p.c_str(), "w");
  if (!f) return false;
  std::string text = content(v);
  dos::write(f, text.data(), text.size());
  return dos::close(f).saved();
}

}  // namespace

TEST(SafeSave, KilledSavesLeaveOldOrNewFileWhole) {
  fs::path dir = fs::temp_directory_path() / ("mo-cfg-crash-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path target = dir / "MO.KEY";
  ASSERT_TRUE(save(target, 0));

  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> wait_us(0, 4000);
  int mixes = 0;
  for (int round = 0; round < 60; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int v = 1;; ++v) save(target, v);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(wait_us(rng)));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    std::string now = readAll(target);
    std::string first = now.substr(0, now.find('\r'));
    ASSERT_EQ(first.rfind("version ", 0), 0u) << "round " << round;
    int v = std::atoi(first.c_str() + 8);
    if (now != onDisk(v)) ++mixes;
  }
  EXPECT_EQ(mixes, 0);

  // The next save removes whatever temporary file a killed one left.
  ASSERT_TRUE(save(target, 98));
  std::vector<std::string> listing;
  for (const auto& e : fs::directory_iterator(dir)) listing.push_back(e.path().filename());
  EXPECT_EQ(listing, std::vector<std::string>{"MO.KEY"});

  // The file keeps its permission bits across saves.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(save(target, 99));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(readAll(target), onDisk(99));
  fs::remove_all(dir);
}
