// Loading the help index: the files, the search, the case flag, and indexes
// that do not hold what they claim.
#include <cerrno>
#include <cstring>

#include "common/config_file.h"
#include "platform/dos/faults.h"
#include "platform/dos/files.h"
#include "popups/help_test_support.h"
#include "popups/popups_state.h"
#include "common/common_state.h"

namespace {

using HelpIndexTest = HelpTest;

TEST_F(HelpIndexTest, LoadsEveryEntryAndFoldsTextOnlyForCaseFlagZero) {
  for (const char* flag : {"0", "1"}) {
    SCOPED_TRACE(flag);
    // A second load keeps the index already there, so without the reset the round with flag 1
    // would not read its file.
    resetPopupsState();
    setHelpFileDirs({});  // only where the test puts the files
    writeFile("t.hlp", "");
    // Line by line: the entry count, a line whose text does not matter here, the case flag, then
    // name, topic number and page offset for each entry.
    writeFile("t.idx", dosLines({"2", "anything", flag, "first", "1", "0", "second name long", "7", "1234"}));
    // An array, not a literal, because loadHelpIndex changes the text in place: flag 0 turns
    // "Keys" into "KEYS".
    char fold[] = "Keys";
    ASSERT_EQ(loadHelpIndex("t", fold), 0);
    EXPECT_STREQ(fold, std::strcmp(flag, "0") == 0 ? "KEYS" : "Keys");
    ASSERT_EQ(std::ssize(popupsState.HelpIndex), 2);
    EXPECT_EQ(popupsState.HelpIndex[0].topicNumber, 1.0);
    EXPECT_EQ(popupsState.HelpIndex[0].pageOffset, 0.0);
    EXPECT_EQ(popupsState.HelpIndex[1].topicNumber, 7.0);
    EXPECT_EQ(popupsState.HelpIndex[1].pageOffset, 1234.0);
    EXPECT_EQ(popupsState.HelpTextPath, (root() / "t.hlp").string());
    EXPECT_EQ(popupsState.HelpIndexPath, (root() / "t.idx").string());
    EXPECT_EQ(helpKeywordPath(), (root() / "t.kwd").string());
  }
}

TEST_F(HelpIndexTest, SecondLoadKeepsTheIndexAndRefreshesThePaths) {
  writeHelp({{header(10, 5, 70, 20, 15, 1, 2), "T", "*"}}, {1});
  ASSERT_EQ(loadTestHelp(), 0);
  const HelpIndexEntry* first = popupsState.HelpIndex.data();
  std::filesystem::create_directory(root() / "other");
  std::filesystem::current_path(root() / "other");
  writeFile("other/t.hlp", "");
  // Claims 5 entries and holds none, which would fail as a first load. The result 0 with the same
  // data pointer shows that the index was not loaded from it.
  writeFile("other/t.idx", dosLines({"5", "", "1"}));
  EXPECT_EQ(loadTestHelp(), 0);
  EXPECT_EQ(popupsState.HelpIndex.data(), first);
  EXPECT_EQ(std::ssize(popupsState.HelpIndex), 1);
  EXPECT_EQ(popupsState.HelpTextPath, (root() / "other/t.hlp").string());
}

TEST_F(HelpIndexTest, AMissingFileFailsSilently) {
  writeFile("t.idx", dosLines({"1", "", "1", "a", "1", "0"}));
  EXPECT_EQ(loadTestHelp(), -1);  // no t.hlp
  EXPECT_TRUE(popupsState.HelpIndex.empty());
  // The path of the file that was found stays set although the load fails; the empty HelpTextPath
  // shows which file was missing.
  EXPECT_TRUE(popupsState.HelpIndexPath.size() > 0 && popupsState.HelpTextPath.empty());
  std::filesystem::remove(root() / "t.idx");
  writeFile("t.hlp", "");
  EXPECT_EQ(loadTestHelp(), -1);  // no t.idx
  EXPECT_TRUE(pc().tones.empty());
}

// The current directory, then PATH, then the fallback directories (the
// program's own directory and the data directory); names in any case.
TEST_F(HelpIndexTest, FilesAreFoundAlongPathThenInTheFallbackDirectories) {
  std::string index = dosLines({"1", "", "1", "a", "1", "0"});
  writeFile("data/T.HLP", "x");
  writeFile("data/T.IDX", index);
  writeFile("data/T.KWD", "");
  // The places are filled from last resort to first choice, and earlier files stay where they are,
  // so each later load has to prefer the new place. "nowhere" is not created here and must be
  // passed over.
  setHelpFileDirs({(root() / "nowhere").string(), (root() / "data").string()});
  ASSERT_EQ(loadTestHelp(), 0);
  EXPECT_EQ(popupsState.HelpTextPath, (root() / "data/T.HLP").string());
  EXPECT_EQ(helpKeywordPath(), (root() / "data/T.KWD").string());

  writeFile("bin/t.hlp", "y");
  writeFile("bin/t.idx", index);
  setenv("PATH", (root() / "bin").c_str(), 1);
  ASSERT_EQ(loadTestHelp(), 0);
  EXPECT_EQ(popupsState.HelpTextPath, (root() / "bin/t.hlp").string());

  writeFile("t.hlp", "z");
  writeFile("t.idx", index);
  ASSERT_EQ(loadTestHelp(), 0);
  EXPECT_EQ(popupsState.HelpIndexPath, (root() / "t.idx").string());
}

TEST_F(HelpIndexTest, DefaultFallbacksAreTheProgramsDirectoryAndTheDataDirectory) {
  std::vector<std::string> dirs = defaultHelpFileDirs();
  ASSERT_EQ(dirs.size(), 3u);
  auto bin = std::filesystem::canonical("/proc/self/exe").parent_path();
  EXPECT_EQ(std::filesystem::path(dirs[0]), bin);
  // Path comparison goes by the written elements, so the ".." has to be in the returned name too;
  // a tidied path would not match.
  EXPECT_EQ(std::filesystem::path(dirs[1]), bin / "../share/mo-cfg");
  EXPECT_EQ(dirs[2], MO_CFG_DATADIR);
}

// Indexes that do not hold what they claim: the entries that are whole are
// kept; none at all, or no memory, leaves help without an index.
TEST_F(HelpIndexTest, DamagedIndexesLoadWhatTheyHoldOrNothing) {
  struct Case {
    const char* what;
    std::string index;
    bool allocFails;
    int result;
    int count;
    size_t beeps;
  };
  // In the first case a and b are whole while c lacks its offset, so 2 are kept. A final "55"
  // without a line end still counts as an offset. Of these cases only the lack of memory beeps.
  const Case cases[] = {
      {"claims 9, holds 2 and a half", dosLines({"9", "", "1", "a", "1", "0", "b", "2", "10", "c", "3"}), false, 0, 2, 0},
      {"last line without a line end", dosLines({"1", "", "1", "a", "4"}) + "55", false, 0, 1, 0},
      {"claims 0", dosLines({"0", "", "1", "a", "1", "0"}), false, -1, 0, 0},
      {"claims -3", dosLines({"-3", "", "1", "a", "1", "0"}), false, -1, 0, 0},
      {"holds no entry", dosLines({"4", "", "1"}), false, -1, 0, 0},
      {"empty file", "", false, -1, 0, 0},
      {"no memory", dosLines({"1", "", "1", "a", "1", "0"}), true, -1, 0, 1},
  };
  dos::File* mine = dos::open((root() / "keep").c_str(), "w");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetPopupsState();
    setHelpFileDirs({});  // only where the test puts the files
    pc().tones.clear();
    writeFile("t.hlp", "");
    writeFile("t.idx", c.index);
    dos::clearFaults();
    // Set after the faults of the round before are cleared, or it would be cleared with them. The
    // count of 1000 keeps allocations failing beyond the first attempt.
    if (c.allocFails) dos::injectFault(dos::Op::Memory, ENOMEM, 1000);
    // A caller's open file sits in slot 0 during the load, and the same pointer must be there
    // afterwards.
    commonState.ConfigFileSlots[0] = mine;
    EXPECT_EQ(loadTestHelp(), c.result);
    EXPECT_EQ(std::ssize(popupsState.HelpIndex), c.count);
    EXPECT_EQ(!popupsState.HelpIndex.empty(), c.result == 0);
    EXPECT_EQ(pc().tones.size(), c.beeps);
    EXPECT_EQ(commonState.ConfigFileSlots[0], mine) << "slot 0 is put back";
  }
  // Emptied before the close, so the slot does not keep a pointer to a closed file.
  commonState.ConfigFileSlots[0] = nullptr;
  dos::close(mine);
}

}  // namespace
