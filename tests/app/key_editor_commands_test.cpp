// The key editor's command table is the one account of its keys: the grid,
// the list and the find prompt dispatch through it, and the help pages must
// list each command it gives a help text, with those words, and name the
// others where their prose tells of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/key_editor.h"
#include "ui/key_codes.h"

namespace {

// The text of the help source whose topic is `topic` (after its "text"
// line); "" when there is none.
std::string helpPage(const std::string& topic) {
  for (const auto& entry : std::filesystem::directory_iterator(std::string(MO_CFG_SOURCE_DIR) + "/help")) {
    std::ifstream in(entry.path());
    std::string line, text;
    bool ours = false, inText = false;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string word, number, name;
      words >> word >> number >> name;
      if (!inText && word == "topic") ours = name == topic;
      if (inText) text += line + "\n";
      if (line == "text") inText = true;
    }
    if (ours) return text;
  }
  return "";
}

}  // namespace

TEST(KeyEditorCommandsTest, TheHelpPagesListTheTable) {
  std::set<std::string> topics;
  for (const KeyEditorCommand& c : KeyEditorCommands) topics.insert(c.topic);
  for (const std::string& topic : topics) {
    const std::string page = helpPage(topic);
    ASSERT_FALSE(page.empty()) << "no help page " << topic;
    const std::string list = keyEditorHelpList(topic.c_str());
    if (!list.empty()) {
      // The list stands whole, no line of another key before or after it.
      const std::size_t at = page.find(list);
      ASSERT_NE(at, std::string::npos) << topic << " does not list:\n" << list;
      EXPECT_TRUE(at == 0 || page.compare(page.rfind('\n', at - 2) + 1, 2, "  ") != 0) << topic;
      EXPECT_NE(page.compare(at + list.size(), 2, "  "), 0) << topic;
    }
    for (const KeyEditorCommand& c : KeyEditorCommands) {
      if (c.topic != topic || c.help) continue;
      EXPECT_NE(page.find(c.keyName), std::string::npos) << topic << " does not name " << c.keyName;
    }
  }
}

TEST(KeyEditorCommandsTest, EachKeyRunsOneCommandInEachPlace) {
  for (const KeyEditorCommand& a : KeyEditorCommands) {
    for (const KeyEditorCommand& b : KeyEditorCommands) {
      if (&a < &b && a.key == b.key) {
        EXPECT_EQ(a.places & b.places, 0u) << a.keyName << " twice in one place";
      }
    }
  }
  EXPECT_EQ(keyEditorCommand('d', kInList)->run, keyEditorCommand('d', kInGrid)->run);
  EXPECT_NE(keyEditorCommand(kKeyDown, kInList)->run, keyEditorCommand(kKeyDown, kInGrid)->run);
  EXPECT_EQ(keyEditorCommand(kKeyTab, kInList), nullptr);
  EXPECT_EQ(keyEditorCommand('x', kInGrid), nullptr);
}
