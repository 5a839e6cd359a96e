// The crash model on small records written by hand: what it must find (a
// rename that outruns its data, a torn write) and what it must not (a state
// that a flush rules out).
#include <gtest/gtest.h>

#include <set>

#include "crash/crash_model.h"

namespace {

// The top directory (inode 1) holding "f" (inode 2) with `text`.
crash::Trace startWith(const std::string& text, std::map<unsigned long long, int>& inodes) {
  crash::Trace t;
  t.start.resize(2);
  t.start[0].directory = true;
  t.start[0].entries["f"] = 1;
  t.start[1].data = text;
  inodes = {{1, 0}, {2, 1}};
  return t;
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// What "f" holds in each state ("-" for none).
std::set<std::string> contentsOfF(const crash::Trace& t) {
  std::set<std::string> out;
  for (const crash::CrashState& s : crash::crashStates(t).states) {
    crash::Listing l = crash::listing(s.tree);
    out.insert(l.count("f") ? l["f"].data : "-");
  }
  return out;
}

// A new file renamed over "f": without a flush of its data first, a crash
// may leave "f" empty; with one, only the old or the new text.
TEST(CrashModel, ARenameOutrunsUnflushedData) {
  for (bool flushed : {false, true}) {
    std::map<unsigned long long, int> inodes;
    crash::Trace t = startWith("old", inodes);
    std::string record = "tmpfile 3 600\nwrite 3 0 " + hex("new") + "\n" + (flushed ? "fsync 3\n" : "") +
                         "link 3 1 .t\nrename 1 .t 1 f 3\nfsync 1\n";
    ASSERT_EQ(crash::addRecord(record, inodes, t), "");
    std::set<std::string> seen = contentsOfF(t);
    std::set<std::string> expected = flushed ? std::set<std::string>{"old", "new"}
                                             : std::set<std::string>{"old", "new", "", std::string(3, '\0')};
    EXPECT_EQ(seen, expected) << (flushed ? "flushed" : "not flushed");
  }
}

// A write over two sectors and past the end, not flushed: either sector
// alone, and the new length with or without its data.
TEST(CrashModel, AWriteTearsAtSectors) {
  std::map<unsigned long long, int> inodes;
  crash::Trace t = startWith(std::string(512, 'a'), inodes);
  ASSERT_EQ(crash::addRecord("write 2 0 " + hex(std::string(1024, 'b')) + "\n", inodes, t), "");
  std::set<std::string> seen = contentsOfF(t);
  const std::string a(512, 'a'), b(512, 'b'), zero(512, '\0');
  EXPECT_EQ(seen, (std::set<std::string>{a, b + b, b, a + b, a + zero, b + zero}));
}

// A flush of the directory makes a new name durable, a flush of the file
// does not; the final state is the one every op made.
TEST(CrashModel, NamesNeedTheirDirectoryFlushed) {
  std::map<unsigned long long, int> inodes;
  crash::Trace t = startWith("x", inodes);
  ASSERT_EQ(crash::addRecord("create 1 g 3 644\nwrite 3 0 " + hex("y") + "\nfsync 3\n", inodes, t), "");
  bool withoutG = false;
  for (const crash::CrashState& s : crash::crashStates(t).states)
    if (s.ended && !crash::listing(s.tree).count("g")) withoutG = true;
  EXPECT_TRUE(withoutG);
  EXPECT_EQ(crash::listing(crash::finalTree(t))["g"].data, "y");
  EXPECT_NE(crash::addRecord("write 9 0 00\n", inodes, t), "") << "an object the record never made";
}

}  // namespace
