#include "common/config_file.h"

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "support/directory_opens.h"
#include "support/save_result.h"
#include "support/scratch_dir.h"
#include "platform/dos/critical.h"
#include "platform/dos/faults.h"
#include "platform/dos/files.h"
#include "common/common_state.h"

class ConfigFileTest : public ScratchDirTest {
 protected:
  // Every text readConfigLine gives for a file of `bytes`, reading until the
  // stream reports the end of the file, as the readers do.
  std::vector<std::string> readAllLines(const std::string& bytes) {
    writeFile("f.txt", bytes);
    openConfigFile("f.txt");
    std::vector<std::string> lines;
    char line[80];
    while (!dos::eof(commonState.ConfigFileSlots[0]) && lines.size() < 50) {
      readConfigLine(line);
      lines.push_back(line);
    }
    closeConfigFile();
    return lines;
  }
};

struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(ConfigFileTest, ReadConfigLine) {
  const std::string x79(79, 'x');
  const ReadCase cases[] = {
      // The end of the file shows only on the read after the last line.
      {"CR LF", "20\r\nCTRL-T\r\n", {"20", "CTRL-T", ""}},
      {"LF alone", "20\nCTRL-T\n", {"20", "CTRL-T", ""}},
      {"CR inside a line", "ab\rc\r\nd\r\n", {"abc", "d", ""}},
      {"last line without LF", "a\r\nb", {"a", "b"}},
      {"Ctrl-Z ends the file", "a\r\nb\x1A" "c\r\nd\r\n", {"a", "b", ""}},
      {"Ctrl-Z at a line start", "a\r\n\x1A" "b\r\n", {"a", "", ""}},
      {"79 characters", x79 + "\r\nz\r\n", {x79, "z", ""}},
      {"80 characters", x79 + "y\r\nz\r\n", {x79, "z", ""}},
      {"200 characters", x79 + std::string(121, 'y') + "\nz\n", {x79, "z", ""}},
      {"NUL cuts the line", std::string("ab\0cd\r\nz\r\n", 10), {"ab", "z", ""}},
      {"empty file", "", {""}},
      {"empty lines", "\r\n\r\n", {"", "", ""}},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(readAllLines(c.bytes), c.lines) << c.what;
}

TEST(ConfigNumber, ParsesAsTheReadersDo) {
  const struct {
    const char* text;
    int16_t value;
  } cases[] = {
      {"1210", 1210},     {"0", 0},           {"-1", -1},          {"+27", 27},
      {" \t\v\f\r\n5", 5}, {"12abc", 12},     {"1245 CTRL-F1", 1245}, {"abc", 0},
      {"", 0},            {"-", 0},           {"- 5", 0},          {"32767", 32767},
      {"32768", -32768},  {"65535", -1},      {"70000", 4464},     {"-32768", -32768},
  };
  for (const auto& c : cases) EXPECT_EQ(parseConfigNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(ConfigFileTest, SavesDosLinesAndSaysWhyASaveFailed) {
  // A file being read in the slot meanwhile is left alone by the save.
  writeFile("in.txt", "a\r\nb\r\n");
  dos::File* reading = openConfigFile("in.txt");
  char line[80];
  readConfigLine(line);
  {
    ConfigFileSave save("out.txt");
    save.number(1210);
    save.number(-1);
    save.line("CTRL-\\");
    EXPECT_EQ(save.finish(), dos::SaveResult{});
  }
  EXPECT_EQ(readFile("out.txt"), "1210\r\n-1\r\nCTRL-\\\r\n");
  EXPECT_EQ(commonState.ConfigFileSlots[0], reading);
  readConfigLine(line);
  EXPECT_STREQ(line, "b");
  closeConfigFile();

  // A failed write: the save says why, and the file is as before.
  {
    ConfigFileSave save("out.txt");
    save.line("lost");
    dos::injectFault(dos::Op::Write, ENOSPC);
    EXPECT_EQ(save.finish(), dos::SaveResult::failed(ENOSPC));
  }
  EXPECT_EQ(readFile("out.txt"), "1210\r\n-1\r\nCTRL-\\\r\n");
  EXPECT_EQ(names("."), (std::vector<std::string>{"in.txt", "out.txt"}));

  // A file that cannot be opened for writing fails the save the same way.
  {
    ConfigFileSave save("missing/out.txt");
    save.number(7);
    EXPECT_FALSE(save.finish().saved());
  }

  // A save never finished changes nothing.
  {
    ConfigFileSave save("out.txt");
    save.number(7);
  }
  EXPECT_EQ(readFile("out.txt"), "1210\r\n-1\r\nCTRL-\\\r\n");
}

// ---------------------------------------------------------------------------
// findOnSearchPath
// ---------------------------------------------------------------------------

struct SearchCase {
  const char* what;
  std::vector<std::string> files;  // under the case's root; "d/" a directory
  std::vector<std::string> path;   // PATH directories under the root
  const char* name;                // searched for, from the root's "work"
  const char* found;               // expected, under the root; null: none
};

TEST_F(ConfigFileTest, FindOnSearchPath) {
  const SearchCase cases[] = {
      {"current directory first", {"work/MO.KEY", "a/MO.KEY"}, {"a"}, "MO.KEY", "work/MO.KEY"},
      {"then PATH in order", {"a/MO.KEY", "b/MO.KEY"}, {"a", "b"}, "MO.KEY", "a/MO.KEY"},
      {"PATH in the other order", {"a/MO.KEY", "b/MO.KEY"}, {"b", "a"}, "MO.KEY", "b/MO.KEY"},
      {"a later PATH entry", {"b/MO.KEY"}, {"a", "b"}, "MO.KEY", "b/MO.KEY"},
      {"case: the name on disk", {"work/Mo.Key"}, {}, "MO.KEY", "work/Mo.Key"},
      {"case in PATH", {"a/mo.key"}, {"a"}, "MO.KEY", "a/mo.key"},
      {"exact case first", {"work/MO.KEY", "work/mo.key"}, {}, "mo.key", "work/mo.key"},
      {"exact case first too", {"work/MO.KEY", "work/mo.key"}, {}, "MO.KEY", "work/MO.KEY"},
      {"directories do not match", {"work/MO.KEY/", "a/mo.key"}, {"a"}, "MO.KEY", "a/mo.key"},
      {"a name with a directory", {"a/MO.KEY"}, {}, "../a/mo.key", "a/MO.KEY"},
      {"found nowhere", {"a/other"}, {"a"}, "MO.KEY", nullptr},
      {"wildcard *", {"work/MO.KEY"}, {}, "*.KEY", nullptr},
      {"wildcard ?", {"work/MO.KEY"}, {}, "MO.KE?", nullptr},
      {"empty name", {"work/MO.KEY"}, {}, "", nullptr},
  };
  int n = 0;
  for (const SearchCase& c : cases) {
    fs::path caseRoot = dir("case" + std::to_string(n++));
    fs::create_directories(caseRoot / "work");
    for (const std::string& f : c.files) {
      fs::create_directories((caseRoot / f).parent_path());
      if (f.back() == '/')
        fs::create_directories(caseRoot / f);
      else
        writeFile(caseRoot / f, "1\r\n");
    }
    std::string path;
    for (const auto& d : c.path) {
      if (!path.empty()) path += ':';
      path += (caseRoot / d).string();
    }
    setenv("PATH", path.c_str(), 1);
    fs::current_path(caseRoot / "work");
    std::string got = findOnSearchPath(c.name);
    if (!c.found) {
      EXPECT_EQ(got, "") << c.what;
      continue;
    }
    ASSERT_NE(got, "") << c.what;
    // An absolute path, names as on disk; "../a" is resolved by the file
    // system, so compare the files themselves.
    EXPECT_EQ(got[0], '/') << c.what;
    EXPECT_TRUE(fs::equivalent(got, caseRoot / c.found)) << c.what << ": " << got;
    EXPECT_EQ(fs::path(got).filename(), fs::path(c.found).filename()) << c.what;
  }
}

// One walk for several names: each directory read at most once, however
// often PATH names it (also under another name), and not at all where the
// exact names are found by a look-up.
TEST_F(ConfigFileTest, EachDirectoryIsReadAtMostOnceForAllTheNames) {
  fs::path work = fs::current_path(), a = dir("a"), b = dir("b");
  fs::create_directory_symlink(a, root() / "also-a");
  writeFile(a / "Mo-Cfg.Hlp", "");
  writeFile(b / "mo-cfg.hlp", "");
  writeFile(b / "MO-CFG.IDX", "");
  writeFile(b / "mo-cfg.idx", "");
  setPath({"a", "b", "a", "also-a", "b/", "b"});
  DirectoryOpens opens({work, a, b});

  std::vector<std::string> found = findInDirectories(searchPathDirs(), {"mo-cfg.hlp", "mo-cfg.idx", "none"});
  EXPECT_EQ(found, (std::vector<std::string>{(a / "Mo-Cfg.Hlp").string(), (b / "mo-cfg.idx").string(), ""}));
  EXPECT_EQ(opens.take(), (std::map<std::string, int>{{"work", 1}, {"a", 1}, {"b", 1}}));

  // Exact names found by a look-up: no directory is read.
  writeFile(work / "mo-cfg.hlp", "");
  writeFile(work / "mo-cfg.idx", "");
  found = findInDirectories(searchPathDirs(), {"mo-cfg.hlp", "mo-cfg.idx"});
  EXPECT_EQ(found, (std::vector<std::string>{(work / "mo-cfg.hlp").string(), (work / "mo-cfg.idx").string()}));
  EXPECT_EQ(opens.take(), (std::map<std::string, int>{}));

  // A single name along PATH: the same, once per directory.
  EXPECT_EQ(findOnSearchPath("MO.KEY"), "");
  EXPECT_EQ(opens.take(), (std::map<std::string, int>{{"work", 1}, {"a", 1}, {"b", 1}}));
}

// A device error while a directory is searched goes to the critical-error
// vector; retry searches that directory again, from the start.
TEST_F(ConfigFileTest, ADeviceErrorInTheSearchAsksAndRetriesTheDirectory) {
  static int calls;
  calls = 0;
  dos::setCriticalVector([](int code) {
    ++calls;
    EXPECT_EQ(code, 2);
    return 1;  // retry
  });
  writeFile(dir("a") / "mo.key", "");
  setPath({"a"});
  dos::injectFault(dos::Op::Search, ENOMEDIUM, 2);  // the current directory, twice
  std::string got = findOnSearchPath("MO.KEY");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(got, (root() / "a" / "mo.key").string());
  dos::setCriticalVector(nullptr);
}

TEST_F(ConfigFileTest, RelativePathEntryGivesAnAbsolutePath) {
  fs::create_directories("sub");
  writeFile("sub/mo.key", "1\r\n");
  setenv("PATH", "nothere:sub", 1);
  EXPECT_EQ(findOnSearchPath("MO.KEY"), (fs::current_path() / "sub" / "mo.key").string());
}
