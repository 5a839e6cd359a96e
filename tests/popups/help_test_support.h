// Help tests: a machine working in a fresh temporary directory (PATH empty,
// no fallback directories), with help files written by the test.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "popups/help.h"
#include "popups/help_index.h"
#include "popups/help_viewer.h"
#include "popups/popups_state.h"
#include "support/fixture.h"

class HelpTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    resetPopupsState();
    setHelpFileDirs({});  // only where the test puts the files
    oldCwd_ = std::filesystem::current_path();
    if (const char* p = getenv("PATH")) oldPath_ = p;
    std::string pattern = (std::filesystem::temp_directory_path() / "mo-cfg-help.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::filesystem::current_path(root_);
    setenv("PATH", "", 1);
  }
  void TearDown() override {
    resetPopupsState();
    setHelpFileDirs({});  // only where the test puts the files
    std::filesystem::current_path(oldCwd_);
    if (oldPath_)
      setenv("PATH", oldPath_->c_str(), 1);
    else
      unsetenv("PATH");
    std::filesystem::remove_all(root_);
  }

  const std::filesystem::path& root() const { return root_; }

  // Writes `bytes` to `name` under the temporary directory.
  void writeFile(const std::string& name, const std::string& bytes) {
    std::filesystem::path p = root_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

  // Lines joined with CR LF, each line ended.
  static std::string dosLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
  }

  // A page header: each value + 43.
  static std::string header(int left, int top, int right, int bottom, int fg, int bg, int frame) {
    std::string h;
    for (int v : {left, top, right, bottom, fg, bg, frame}) h += static_cast<char>(v + 43);
    return h;
  }

  // Two characters: row + 43, column + 43.
  static std::string position(int row, int col) {
    return {static_cast<char>(row + 43), static_cast<char>(col + 43)};
  }

  struct TestItem {
    int row, col, topic;
    std::string text;
  };

  // The lines of a page: header, title, text, closing line and items.
  static std::vector<std::string> page(const std::string& title, const std::vector<std::string>& text,
                                       const std::vector<TestItem>& items = {}, int step = 1,
                                       const std::string& head = header(10, 5, 70, 20, 15, 1, 2)) {
    std::vector<std::string> lines = {head, title};
    lines.insert(lines.end(), text.begin(), text.end());
    if (items.empty()) {
      lines.push_back("*");
      return lines;
    }
    lines.push_back(std::string{'/', static_cast<char>(items.size() + 43), static_cast<char>(step + 43)});
    for (const TestItem& i : items) {
      lines.push_back(position(i.row, i.col));
      lines.push_back(std::to_string(i.topic));
      lines.push_back(i.text);
    }
    return lines;
  }

  // Writes help files "t.hlp" from `pages` (each page its lines) with an
  // index entry per page (topic numbers `topics`, in order) and keywords.
  void writeHelp(const std::vector<std::vector<std::string>>& pages, const std::vector<int>& topics,
                 const std::vector<std::pair<std::string, int>>& keywords = {}) {
    std::string hlp;
    std::vector<std::string> idx = {std::to_string(pages.size()), "t.hlp", "1"};
    for (std::size_t i = 0; i < pages.size(); ++i) {
      idx.push_back("page" + std::to_string(i));
      idx.push_back(std::to_string(topics[i]));
      idx.push_back(std::to_string(hlp.size()));
      hlp += dosLines(pages[i]);
    }
    std::vector<std::string> kwd;
    for (const auto& [word, topic] : keywords) {
      kwd.push_back(word);
      kwd.push_back(std::to_string(topic));
    }
    writeFile("t.hlp", hlp);
    writeFile("t.idx", dosLines(idx));
    writeFile("t.kwd", dosLines(kwd));
  }

  // The title in the top frame line of the help window on screen, or empty.
  static std::string captionOnScreen() {
    for (const std::string& row : headless::screenText()) {
      if (row.find("(ESC) EXIT") != std::string::npos) continue;
      for (auto [open, close] : {std::pair{"╡ ", " ╞"}, {"┤ ", " ├"}}) {
        std::size_t at = row.find(open);
        if (at == std::string::npos) continue;
        std::size_t from = at + std::string(open).size();
        return row.substr(from, row.find(close, from) - from);
      }
    }
    return "";
  }

  // Loads the index of "t" from the temporary directory.
  int loadTestHelp() {
    char fold[] = "topic";
    return loadHelpIndex("t", fold);
  }

 private:
  std::filesystem::path oldCwd_, root_;
  std::optional<std::string> oldPath_;
};
