// mo-cfg --list-keys and --list-colors against scratch MO.KEY and MO.CFG.
#include "app/listings.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/faults.h"
#include "platform/dos/files.h"
#include "platform/printout/printout.h"
#include "support/directory_opens.h"
#include "support/scratch_dir.h"

namespace {

// What a listing printed on the print-only backend, one string a line.
std::vector<std::string> listed(int (*list)(std::FILE*, bool), int* status = nullptr, bool changedOnly = false) {
  printout::attach();
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  int result = list(out, changedOnly);
  std::fclose(out);
  if (status) *status = result;
  std::vector<std::string> lines;
  std::istringstream in(std::string(text, size));
  std::free(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

class ListingsTest : public ScratchDirTest {};

TEST_F(ListingsTest, KeysFromMoKeyOrTheBuiltInBindings) {
  int status = -1;
  std::vector<std::string> lines = listed(listKeyBindings, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 72u);
  EXPECT_EQ(lines[0], "0\tDelete word\tCTRL-T");
  EXPECT_EQ(lines[36], "36\tSave current file\tF2");
  EXPECT_EQ(lines[71], "71\tReformat Quoted Text\tCTRL-\\");

  // A file on PATH: its codes; a code the grid has no cell for is listed as
  // the number, and the functions after the end of the list have no key.
  writeFile(dir("bin") / "mo.key", dosLines({"1245", "CTRL-F1", "4711", "XYZ", "0", "N/A", "1211", "F2"}));
  setPath({"bin"});
  lines = listed(listKeyBindings);
  ASSERT_EQ(lines.size(), 72u);
  EXPECT_EQ(lines[0], "0\tDelete word\tCTRL-F1");
  EXPECT_EQ(lines[1], "1\tPull-down menus\t4711");
  EXPECT_EQ(lines[2], "2\tFile menu\tN/A");
  EXPECT_EQ(lines[3], "3\tEdit menu\tN/A");
}

TEST_F(ListingsTest, ColoursFromMoCfgOrTheStartUpValues) {
  std::vector<std::string> lines = listed(listColorSettings);
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[0], "1\tswapOnRun\t0");
  EXPECT_EQ(lines[2], "3\teditorLongs[0]\t100");
  EXPECT_EQ(lines[8], "9\tstatusBarFg\t0");
  EXPECT_EQ(lines[28], "29\thelpFg\t15");
  EXPECT_EQ(lines[29], "30\thelpBg\t4");
  EXPECT_EQ(lines[31], "32\tfinalWord\t0");

  std::vector<std::string> file(32, "0");
  file[0] = "1";
  file[7] = "-7";
  file[8] = "14";
  file[25] = "70000";  // taken modulo 65536, as the screen reads it
  file[30] = "5";
  writeFile("MO.CFG", dosLines(file));
  lines = listed(listColorSettings);
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[0], "1\tswapOnRun\t1");
  EXPECT_EQ(lines[7], "8\teditorLongs[5]\t-7");
  EXPECT_EQ(lines[8], "9\tstatusBarFg\t14");
  EXPECT_EQ(lines[25], "26\thighlightBarFg\t=4464");  // no colour: "=" sets it back as it stands
  EXPECT_EQ(lines[28], "29\thelpFg\t0");
  EXPECT_EQ(lines[30], "31\tactiveLineBg\t5");
}

TEST_F(ListingsTest, AFileThatCannotBeReadEndsWithItsNameOnStandardError) {
  writeFile("MO.KEY", dosLines({"1211", "F2"}));
  // EXPECT_EXIT runs the block in a child process, so the injected fault and the exit do not reach
  // the test's own process.
  EXPECT_EXIT(
      {
        printout::attach();
        dos::injectFault(dos::Op::Open, EACCES);
        listKeyBindings(stdout);
      },
      ::testing::ExitedWithCode(1), "mo-cfg: cannot open file: .*MO\\.KEY");
}

// A change from the command line looks for MO.KEY and MO.CFG once, before
// it locks them, and reads and saves them from there: each directory of the
// search is read once in all. (The files are links into a directory of
// their own, so that the locks, taken on the directory that holds each
// file, open no directory of the search.)
TEST_F(ListingsTest, AChangeLooksInEachDirectoryOnce) {
  const fs::path work = fs::current_path(), a = dir("a"), b = dir("b"), files = dir("files");
  writeFile(files / "MO.KEY", dosLines({"1211", "F2"}));
  writeFile(files / "MO.CFG", dosLines(std::vector<std::string>(32, "0")));
  using Opens = std::map<std::string, int>;
  const struct {
    const char* what;
    std::vector<std::pair<fs::path, const char*>> links;  // each to its file in files/
    std::vector<NamedChange> binds, colors;
    Opens opened;  // the directories read: only as far as the files are
  } cases[] = {
      {"both in b/", {{b / "mo.key", "MO.KEY"}, {b / "Mo.Cfg", "MO.CFG"}}, {{"Delete word", "F5"}},
       {{"statusBarBg", "7"}}, {{"work", 1}, {"a", 1}, {"b", 1}}},
      {"both here", {{work / "Mo.Key", "MO.KEY"}, {work / "mo.CFG", "MO.CFG"}}, {{"Delete word", "F6"}},
       {{"statusBarBg", "2"}}, {{"work", 1}}},
      {"MO.KEY in a/, MO.CFG in b/", {{a / "mo.key", "MO.KEY"}, {b / "Mo.cfg", "MO.CFG"}}, {{"Delete word", "F7"}},
       {}, {{"work", 1}, {"a", 1}, {"b", 1}}},
  };
  setPath({"a", "b"});
  for (const auto& c : cases) {
    for (const fs::path& d : {work, a, b})
      for (const auto& e : fs::directory_iterator(d)) fs::remove(e.path());
    for (const auto& [link, target] : c.links) fs::create_symlink(files / target, link);
    std::FILE* out = std::tmpfile();
    DirectoryOpens opens({work, a, b});
    const ChangeOutcome outcome = changeSettings(c.binds, c.colors, out);
    std::fclose(out);
    EXPECT_EQ(outcome.kind, ChangeOutcome::Kind::Saved) << c.what << ": " << outcome.why;
    EXPECT_EQ(outcome.saved.size(), (c.binds.empty() ? 0u : 1u) + (c.colors.empty() ? 0u : 1u)) << c.what;
    EXPECT_EQ(opens.take(), c.opened) << c.what;
  }
}
