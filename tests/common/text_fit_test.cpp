#include "common/text_fit.h"

#include <cerrno>
#include <string>
#include <vector>

#include "common/error_box.h"
#include "platform/dos/save_result.h"
#include "support/fixture.h"
#include "ui/key_codes.h"
#include "ui/ui_state.h"

using testing_support::runToExit;

TEST(TextFitTest, PathsKeepTheirStartAndName) {
  const struct {
    std::string path;
    std::size_t room;
    std::string shown;
  } cases[] = {
      {"/home/ann/MO.KEY", 16, "/home/ann/MO.KEY"},
      {"/home/ann/projects/editor/MO.KEY", 20, "/home/ann/.../MO.KEY"},
      {"/home/ann/projects/editor/MO.KEY", 11, "/.../MO.KEY"},
      {"/home/ann/projects/editor/MO.KEY", 10, ".../MO.KEY"},  // no room for a start
      {"/a/very-long-file-name.key", 12, "...-name.key"},  // the name's end
      {"no-slash-in-this-name", 10, "...is-name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " in " + std::to_string(c.room));
    std::string shown = shortenPath(c.path, c.room);
    EXPECT_EQ(shown, c.shown);
    EXPECT_LE(shown.size(), c.room);
  }
}

TEST(TextFitTest, WrapBreaksAtBlanksAndLosesNothingElse) {
  EXPECT_EQ(wrapText("one two three", 7), (std::vector<std::string>{"one two", "three"}));
  EXPECT_EQ(wrapText("one two three", 13), (std::vector<std::string>{"one two three"}));
  EXPECT_EQ(wrapText("abcdefghij k", 4), (std::vector<std::string>{"abcd", "efgh", "ij k"}));
  EXPECT_TRUE(wrapText("", 10).empty());
}

namespace {

// The message of the box on the screen: the text between the frame's sides
// of each row from the box's first row of text, joined by blanks.
std::string boxOnScreen() {
  std::vector<std::string> screen = headless::screenText();
  std::string text;
  const std::string side = "│";
  for (const std::string& row : screen) {
    std::size_t left = row.find(side), right = row.rfind(side);
    if (left == std::string::npos || left == right) {
      if (!text.empty()) break;
      continue;
    }
    std::string inside = row.substr(left + side.size(), right - left - side.size());
    inside.erase(0, inside.find_first_not_of(' '));
    inside.erase(inside.find_last_not_of(' ') + 1);
    text += (text.empty() ? "" : " ") + inside;
  }
  return text;
}

}  // namespace

class SaveBoxTest : public MachineTest {};

// Every reason a save can give, with a path too long for the box: the box
// shows the start of the path, its file name and the whole reason, in as
// many rows as it takes.
TEST_F(SaveBoxTest, EveryReasonIsShownWholeWithALongPath) {
  const std::string dir = "/home/someone/a/rather/long/way/down/to/the/directory/of/the/editor";
  const std::string state = "/home/someone/.config/and/a/long/state/directory/for/mo-cfg";
  const std::vector<dos::SaveResult> results = {
      dos::SaveResult::failed(EIO),         dos::SaveResult::failed(ENOSPC),
      dos::SaveResult::failed(ENOTTY),      dos::SaveResult::failed(ENAMETOOLONG),
      dos::SaveResult::rewriteInPlace(),    dos::SaveResult::notRegularFile(),
      dos::SaveResult::noJournal(ENOSPC, "/tmp/s"), dos::SaveResult::noJournal(EACCES, state),
      dos::SaveResult::noJournal(EIO, state),  dos::SaveResult::noJournal(ENOENT, ""),
  };
  auto check = [&](const std::string& shown, const std::string& reason) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(shown.rfind(" ERROR: Cannot save /home/", 0), 0u);
    EXPECT_NE(shown.find("/MO.KEY: " + reason), std::string::npos);
    EXPECT_EQ(shown.size() - shown.find("/MO.KEY: ") - 9, reason.size()) << "nothing after the reason";
  };
  for (const dos::SaveResult& r : results) {
    std::string shown;
    pc().then([&] { shown = " " + boxOnScreen(); });
    pc().key(kKeyEsc);
    EXPECT_EQ(runToExit([&] { showErrorBox(saveFailureMessage((dir + "/MO.KEY").c_str(), r).c_str()); }), -1);
    // The reason's place goes only where the reason alone would fill a row.
    std::string reason = dos::describe(r);
    if (reason.size() + 2 >= 72) reason = dos::describe(r, true);
    check(shown, reason);
    EXPECT_EQ(ui_state.window_count, 0);
  }
  // The box when another program holds the save lock.
  for (std::string why : {"mo-cfg (pid 4321) holds the lock of " + dir, "the lock of " + dir + " cannot be taken (Input/output error)"}) {
    std::string shown;
    pc().then([&] { shown = " " + boxOnScreen(); });
    pc().key(kKeyEsc);
    EXPECT_EQ(runToExit([&] { showErrorBox(saveBoxMessage(" ERROR: Cannot save ", dir + "/MO.KEY", std::string(": ") + why).c_str()); }), -1);
    check(shown, why);
  }
}

// However long a message is, the box's rows stay within the screen: a word
// longer than a row (a path) keeps its start and its last name, and what no
// screen could hold ends in "...".
TEST(BoxRowsTest, RowsStayWithinTheBoxAndTheScreen) {
  const std::string path = "/" + std::string(150, 'd') + "/MO.KEY";
  std::vector<std::string> rows = boxRows(" ERROR: Cannot save " + path + ": Input/output error", 23);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], " ERROR: Cannot save");
  EXPECT_EQ(rows[1], " /" + std::string(59, 'd') + ".../MO.KEY:");
  EXPECT_EQ(rows[2], " Input/output error");
  std::string many;
  for (int i = 0; i < 400; ++i) many += " word";
  rows = boxRows(many, 23);
  ASSERT_EQ(rows.size(), 23u);
  for (const std::string& row : rows) EXPECT_LE(row.size(), 72u);
  EXPECT_EQ(rows.back().substr(rows.back().size() - 3), "...");
}

// One row: the longest word gives up what the row lacks, in its middle, and
// everything after it stays.
TEST(TextFitTest, OneRowShortensItsLongestWord) {
  const struct {
    std::string text;
    std::size_t width;
    std::string shown;
  } cases[] = {
      {"fits as it is", 13, "fits as it is"},
      {"x holds the lock of /home/ann/projects/editor: waiting", 44, "x holds the lock of /home.../editor: waiting"},
      {"a b c d e f g h", 9, "a b c d e"},  // no word to shorten: cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fitRow(c.text, c.width), c.shown);
  }
  // A last name longer than the room: its end.
  std::string row = fitRow(" flock (pid 7927) holds the lock of /tmp/" + std::string(80, 'a') + "_02: waiting for it", 79);
  EXPECT_EQ(row.size(), 79u);
  EXPECT_EQ(row, " flock (pid 7927) holds the lock of ..." + std::string(21, 'a') + "_02: waiting for it");
}

// The notice of a lock wait, on the bottom row of an 80-column screen, whole.
TEST_F(SaveBoxTest, AWaitsNoticeFitsTheBottomRow) {
  const std::string dir = "/home/someone/a/rather/long/way/down/to/the/directory/of/the/editor";
  std::string shown;
  EXPECT_EQ(runToExit([&] {
              tellOnBottomRow("mo-cfg (pid 4321) holds the lock of " + dir + ": waiting for it");
              shown = headless::screenText().back();
            }),
            -1);
  EXPECT_EQ(shown.rfind(" mo-cfg (pid 4321) holds the lock of /home/", 0), 0u) << shown;
  EXPECT_NE(shown.find(".../editor: waiting for it"), std::string::npos) << shown;
}
