// A fresh run of the real mo-cfg for every test: its own temporary working
// directory (and HOME), PATH limited to the system directories, so that no
// MO.KEY or MO.CFG from elsewhere is found.
//
// Every step waits for the screen it needs, settled (Terminal::waitFor):
// never a fixed sleep, never a look while output may still arrive.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "mo_cfg_version.h"

class E2eTest : public ::testing::Test {
 protected:
  // Options for a run in this test's directory, extra environment appended.
  e2e::Options options(std::vector<std::string> extraEnv = {}) const {
    e2e::Options o;
    o.cwd = dir_.path();
    o.env = e2e::defaultEnvironment(dir_.path());
    o.env.insert(o.env.end(), extraEnv.begin(), extraEnv.end());
    return o;
  }

  // Starts mo-cfg; the test fails when it cannot be started.
  ::testing::AssertionResult start(e2e::Options o) {
    term_ = std::make_unique<e2e::Terminal>(std::move(o));
    std::string error;
    if (!term_->start(&error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
  }

  // Starts mo-cfg and waits for its whole first frame: the main menu, its
  // banner and prompt, the cursor hidden.
  ::testing::AssertionResult startAtMenu(e2e::Options o) {
    if (auto started = start(std::move(o)); !started) return started;
    e2e::Terminal& t = *term_;
    if (!t.waitFor([&] {
          return t.rowTrimmed(3) == kMoCfgBanner && t.rowTrimmed(9) == "Select (1) or (2)." &&
                 !t.cursor().visible;
        }))
      return ::testing::AssertionFailure() << "no menu:\n" << t.dump();
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult startAtMenu() { return startAtMenu(options()); }

  // Presses a key and waits for the program to end with status 0, the
  // terminal's modes put back and xterm's modifyOtherKeys off.
  ::testing::AssertionResult leaveWith(const char* key) {
    term_->press(key);
    if (!term_->waitExit())
      return ::testing::AssertionFailure() << "still running after " << key << ":\n"
                                           << term_->dump();
    if (term_->exitStatus() != 0)
      return ::testing::AssertionFailure() << "exit status " << term_->exitStatus() << ":\n"
                                           << term_->dump();
    if (std::string d = e2e::modesDiffer(term_->modesBefore(), term_->modesNow()); !d.empty())
      return ::testing::AssertionFailure() << "terminal modes not put back: " << d;
    if (term_->modifyOtherKeys() != 0)
      return ::testing::AssertionFailure() << "modifyOtherKeys left at " << term_->modifyOtherKeys();
    return ::testing::AssertionSuccess();
  }

  // Waits until the screen is exactly `before` again, the cursor shown or
  // hidden as it was.
  ::testing::AssertionResult screenBackTo(const e2e::Snapshot& before) {
    if (term_->waitFor([&] {
          return term_->snapshot() == before && term_->cursor().visible == before.cursor.visible;
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "screen not restored:\n"
                                         << before.diff(term_->snapshot()) << term_->dump();
  }

  // Waits until some row shows `text` from column `col`; returns the row or 0.
  int waitForTextAnywhere(const std::string& text, int col = -1) {
    int found = 0;
    term_->waitFor([&] {
      for (int row = 1; row <= term_->rows(); ++row) {
        std::string line = term_->rowText(row);
        std::size_t at = line.find(text);
        if (at != std::string::npos && (col < 0 || term_->rowText(row, col).rfind(text, 0) == 0)) {
          found = row;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  // The message of the box whose first row of text is `row`: the text
  // between its frame's sides, row by row, joined by blanks.
  std::string boxText(int row) {
    const std::string side = "│";
    std::string text;
    for (; row <= term_->rows(); ++row) {
      std::string line = term_->rowText(row);
      std::size_t left = line.find(side), right = line.rfind(side);
      if (left == std::string::npos || left == right) break;
      std::string inside = line.substr(left + side.size(), right - left - side.size());
      inside.erase(0, inside.find_first_not_of(' '));
      inside.erase(inside.find_last_not_of(' ') + 1);
      text += (text.empty() ? "" : " ") + inside;
    }
    return text;
  }

  // The test directory's entries with their sizes, one a line, for failure
  // messages about saved files.
  std::string listing() const {
    std::string out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path(), ec)) {
      std::error_code sizeEc;
      auto size = e.is_regular_file(sizeEc) ? e.file_size(sizeEc) : 0;
      out += "  " + e.path().filename().string() + " " + std::to_string(size) + "\n";
    }
    return out.empty() ? "  (empty)\n" : out;
  }

  e2e::Terminal& term() { return *term_; }
  const e2e::TempDir& dir() const { return dir_; }

 private:
  e2e::TempDir dir_;
  std::unique_ptr<e2e::Terminal> term_;
};
