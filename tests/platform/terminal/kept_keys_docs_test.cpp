// README's table of keys in terminals and the man page's list say what
// kept_keys.tsv, the program's own list, says.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/terminals.h"

namespace {

// A file that cannot be opened reads as an empty string, without an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The key names a binding can name (keys.tsv of the emulator tier).
std::vector<std::string> keyNames() {
  std::vector<std::string> names;
  std::ifstream in(MO_CFG_SOURCE_DIR "/tests/emulators/keys.tsv");
  // The name is the text before the first tab, or the whole line if there is no tab.
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') names.push_back(line.substr(0, line.find('\t')));
  return names;
}

// The key names in `text`, each a whole word: not followed by more of a
// name ("CTRL-F1" holds no "CTRL-F10"), not preceded by one.
std::set<std::string> keysIn(const std::string& text, const std::vector<std::string>& names) {
  // The hyphen counts as part of a name, so "F1" is not found inside "CTRL-F1".
  auto nameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
  std::set<std::string> found;
  for (const std::string& name : names) {
    // The search resumes one character on, so an occurrence rejected here does not hide a whole
    // word further along.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      std::size_t end = at + name.size();
      bool before = at > 0 && nameChar(text[at - 1]);
      // A name that itself ends in "-" may be followed by another one; for other names a hyphen
      // means the name goes on. In "F1-F5" neither F1 nor F5 counts.
      bool after = end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                         (text[end] == '-' && name.back() != '-'));
      if (!before && !after) found.insert(name);
    }
  }
  return found;
}

// The keys each terminal keeps, as the program's table has them.
std::map<std::string, std::set<std::string>> keptByTerminal() {
  std::map<std::string, std::set<std::string>> kept;
  // A terminal that keeps no keys gets no entry, so no row is demanded for it.
  for (const terminal::TerminalType& t : terminal::knownTerminals())
    for (const terminal::KeptKey& k : terminal::keptKeys(t.name)) kept[std::string(t.name)].insert(std::string(k.key));
  return kept;
}

}  // namespace

TEST(KeptKeysDocsTest, ReadmesTableCountsAndNamesTheKeysEachTerminalKeeps) {
  std::string readme = slurp(MO_CFG_SOURCE_DIR "/README.md");
  std::size_t table = readme.find("| terminal (TERM) | keys |");
  ASSERT_NE(table, std::string::npos);
  std::vector<std::string> names = keyNames();
  ASSERT_EQ(names.size(), 107u);
  std::map<std::string, std::set<std::string>> kept = keptByTerminal();
  std::set<std::string> rowsSeen;
  std::istringstream rows(readme.substr(table));
  // The table ends at the first line that does not start with "|".
  for (std::string line; std::getline(rows, line) && line.rfind("|", 0) == 0;) {
    std::vector<std::string> cells;
    std::istringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
    // The heading has no digit in its second cell and the ruler has dashes in its first; both are
    // passed over.
    if (cells.size() < 4 || cells[1].find_first_of("0123456789") == std::string::npos ||
        cells[0].find("---") != std::string::npos)
      continue;
    // The first word after the leading space: in " vt100 " the next space is at 6, so 5 characters
    // are taken.
    std::string first = cells[0].substr(1, cells[0].find(' ', 1) - 1);
    std::string terminalName = first == "GNU" ? "screen" : first;
    SCOPED_TRACE(terminalName);
    rowsSeen.insert(terminalName);
    // A row for a terminal without kept keys gets an empty set, and so must show 107 and name no
    // key.
    std::set<std::string> expected = kept[terminalName];
    EXPECT_EQ(std::stoi(cells[1]), 107 - static_cast<int>(expected.size()));
    EXPECT_EQ(keysIn(cells[2], names), expected);
  }
  // The loop above checks only rows that exist; this catches a terminal whose row is absent.
  for (const auto& [name, keys] : kept) EXPECT_EQ(rowsSeen.count(name), 1u) << name << " has no row";
}

TEST(KeptKeysDocsTest, TheManPageListsTheKeysEachTerminalKeeps) {
  std::string page = slurp(MO_CFG_SOURCE_DIR "/doc/mo-cfg.1");
  std::map<std::string, std::string> listed;  // terminal: its line, "\-" read as "-"
  std::istringstream in(page.substr(page.find(".SS Keys terminals keep")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line) && line.rfind(".SH", 0) != 0;) {
    std::string plain;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // Only the backslash is dropped; the next pass adds the hyphen.
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-') continue;
      plain += line[i];
    }
    lines.push_back(plain);
  }
  // An entry is three lines: ".TP", ".B " with the terminal's name, then its keys.
  for (std::size_t i = 0; i + 2 < lines.size(); ++i)
    if (lines[i] == ".TP" && lines[i + 1].rfind(".B ", 0) == 0) listed[lines[i + 1].substr(3)] = lines[i + 2];
  for (const terminal::TerminalType& t : terminal::knownTerminals()) {
    if (terminal::keptKeys(t.name).empty()) continue;
    SCOPED_TRACE(std::string(t.name));
    std::string expected;
    // The texts are compared whole, so order, reasons and punctuation must match the program's
    // list.
    for (const terminal::KeptKey& k : terminal::keptKeys(t.name)) {
      if (!expected.empty()) expected += ", ";
      expected += std::string(k.key) + " (" + std::string(k.why) + ")";
    }
    // A terminal without an entry yields an empty string here, which cannot equal the non-empty
    // expected text.
    EXPECT_EQ(listed[std::string(t.name)], expected);
  }
}
