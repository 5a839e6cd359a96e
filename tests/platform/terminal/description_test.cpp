#include "platform/terminal/description.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using terminal::terminfo::Description;

namespace {

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The system's compiled description of terminal type `name`.
std::string systemDescription(const std::string& name) {
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    fs::path p = fs::path(dir) / name.substr(0, 1) / name;
    if (fs::exists(p)) return fileBytes(p);
  }
  ADD_FAILURE() << "no description of " << name;
  return {};
}

// Sets the variables where descriptions are looked for, and puts them back.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mo-cfg-terminfo.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* v : kVariables) {
      const char* value = getenv(v);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(v);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i)
      saved_[i] ? setenv(kVariables[i], saved_[i]->c_str(), 1) : unsetenv(kVariables[i]);
    fs::remove_all(root_);
  }
  // Puts the system's description of `from` in directory `dir` as mo-test.
  fs::path place(const std::string& dir, const std::string& from) {
    fs::path p = root_ / dir / "m" / "mo-test";
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << systemDescription(from);
    return root_ / dir;
  }

  static constexpr const char* kVariables[] = {"TERMINFO", "HOME", "TERMINFO_DIRS"};
  fs::path root_;
  std::vector<std::optional<std::string>> saved_;
};

}  // namespace

// A description with an extended part reads whole; cut short anywhere it is
// refused, or read without the extended part where the cut falls before
// that part's counts: never past its bytes. Other bytes are refused.
TEST(DescriptionTest, ReadsWholeOrRefusesTheFileCutShort) {
  for (const char* term : {"xterm-256color", "xterm-direct", "vt100"}) {
    SCOPED_TRACE(term);
    std::string bytes = systemDescription(term);
    Description whole;
    ASSERT_TRUE(terminal::terminfo::parse(bytes, whole));
    bool extended = whole.extendedFlags + whole.extendedNumbers + whole.extendedStrings > 0;
    EXPECT_EQ(extended, std::string(term) != "vt100");
    EXPECT_EQ(whole.extendedNames.size(),
              size_t(whole.extendedFlags + whole.extendedNumbers + whole.extendedStrings));
    size_t standardOnly = 0;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      Description d;
      if (!terminal::terminfo::parse(bytes.substr(0, cut), d)) continue;
      EXPECT_EQ(d.extendedNames.size(), 0u) << cut;
      EXPECT_EQ(d.strings.size(), whole.strings.size() - size_t(whole.extendedStrings)) << cut;
      ++standardOnly;
    }
    EXPECT_LE(standardOnly, extended ? 11u : 0u);
  }
  Description d;
  for (const std::string& junk : {std::string(), std::string("\x1a\x01", 2), std::string(64, '\xff'),
                                  std::string("#\tterminfo source, not compiled\n")})
    EXPECT_FALSE(terminal::terminfo::parse(junk, d)) << junk;
}

// Where the file is looked for, in order: TERMINFO, ~/.terminfo,
// TERMINFO_DIRS, the system's directories. A name that is a path is not
// looked for at all.
TEST_F(SearchTest, LooksWhereNcursesLooks) {
  std::string own = place("own", "vt100"), listed = place("listed", "screen"), none = root_ / "none";
  std::string home = place("home/.terminfo", "linux").parent_path();
  struct Case {
    std::optional<std::string> terminfo, home, dirs;
    std::string want;
  } cases[] = {
      {own, home, listed, "vt100"},
      {std::nullopt, home, listed, "linux"},
      {std::nullopt, std::nullopt, ":" + listed, "screen"},
      {none, none, none + "::" + listed, "screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    c.terminfo ? setenv("TERMINFO", c.terminfo->c_str(), 1) : unsetenv("TERMINFO");
    c.home ? setenv("HOME", c.home->c_str(), 1) : unsetenv("HOME");
    c.dirs ? setenv("TERMINFO_DIRS", c.dirs->c_str(), 1) : unsetenv("TERMINFO_DIRS");
    Description d;
    ASSERT_TRUE(terminal::terminfo::find("mo-test", d));
    EXPECT_EQ(d.table, systemDescription(c.want));
  }
  // The system's own, found in its directories.
  Description d;
  ASSERT_TRUE(terminal::terminfo::find("xterm-256color", d));
  EXPECT_EQ(d.table, systemDescription("xterm-256color"));
  for (const char* name : {"", ".", "..", "m/mo-test", "../own/m/mo-test", "no-such-terminal"})
    EXPECT_FALSE(terminal::terminfo::find(name, d)) << name;
  // A file where a directory of the search should be is left to ncurses,
  // which may read it as a hashed database.
  setenv("TERMINFO", (own + "/m/mo-test").c_str(), 1);
  EXPECT_FALSE(terminal::terminfo::find("xterm-256color", d));
}
