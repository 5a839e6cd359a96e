// The option table is the one account of the command line: --help and its
// synopsis are made from it, and the man page's OPTIONS and README's option
// list must name the same options, in the same order, with the same words.
#include "program/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string sourceFile(const std::string& name) {
  std::ifstream in(std::string(MO_CFG_SOURCE_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each option as "--name ARGS", in table order.
std::vector<std::string> tableUsages() {
  std::vector<std::string> out;
  for (const OptionEntry& o : CommandLineOptions) out.push_back(optionUsage(o));
  return out;
}

// roff text as it reads: "\-" a hyphen, the quotes gone, one blank
// between words.
std::string unroffed(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') {
      out += '-';
      ++i;
    } else if (text[i] == ' ' && (out.empty() || out.back() == ' ')) {
      continue;
    } else if (text[i] != '"') {
      out += text[i];
    }
  }
  return out;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

TEST(CommandLineTest, HelpListsTheTableInItsOrder) {
  std::vector<std::string> listed;
  for (const std::string& line : lines(helpText()))
    if (line.rfind("  --", 0) == 0) {
      std::string usage = line.substr(2);
      // The usage ends where the column of the help begins (two blanks).
      listed.push_back(usage.substr(0, usage.find("  ")));
    }
  EXPECT_EQ(listed, tableUsages());
}

TEST(CommandLineTest, TheSynopsisIsMadeFromTheTable) {
  EXPECT_EQ(synopsisText(),
            "Usage: mo-cfg [--pc-palette] [--no-mouse] [--cursor]\n"
            "       mo-cfg --list-keys | --list-colors [--changed]\n"
            "       mo-cfg [--bind FUNCTION KEY]... [--set-color NAME VALUE]...\n"
            "       mo-cfg --help | --version\n");
  EXPECT_EQ(helpText().rfind(synopsisText(), 0), 0u);
  for (const OptionEntry& o : CommandLineOptions)
    EXPECT_NE(synopsisText().find(optionUsage(o)), std::string::npos) << o.name;
}

// Each option of the man page's OPTIONS is a ".TP" whose next line is
// ".B \-\-name" or ".BI \-\-name " args"" (the arguments in lower case).
TEST(CommandLineTest, TheManPageListsTheTable) {
  std::vector<std::string> page = lines(sourceFile("doc/mo-cfg.1"));
  std::vector<std::string> listed, synopsis;
  std::string section;
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (page[i].rfind(".SH ", 0) == 0) section = page[i].substr(4);
    if (section == "SYNOPSIS") synopsis.push_back(unroffed(page[i]));
    if (section != "OPTIONS" || page[i] != ".TP" || i + 1 == page.size()) continue;
    const std::string& next = page[i + 1];
    std::size_t space = next.find(' ');
    if (space == std::string::npos || (next.rfind(".B ", 0) != 0 && next.rfind(".BI ", 0) != 0)) continue;
    std::string usage = unroffed(next.substr(space + 1));
    std::size_t args = usage.find(' ');
    if (args != std::string::npos) usage = usage.substr(0, args) + upper(usage.substr(args));
    listed.push_back(usage);
  }
  EXPECT_EQ(listed, tableUsages());
  std::string shown;
  for (const std::string& line : synopsis) shown += line + "\n";
  for (const OptionEntry& o : CommandLineOptions)
    EXPECT_NE(shown.find(std::string("--") + o.name), std::string::npos) << o.name << " not in the SYNOPSIS";
}

// README's "## Options" lists "- `--name ARGS`: what it does".
TEST(CommandLineTest, TheReadmeListsTheTable) {
  std::vector<std::string> listed;
  bool inOptions = false;
  for (const std::string& line : lines(sourceFile("README.md"))) {
    if (line.rfind("## ", 0) == 0) inOptions = line == "## Options";
    if (!inOptions || line.rfind("- `--", 0) != 0) continue;
    listed.push_back(line.substr(3, line.find('`', 3) - 3));
  }
  EXPECT_EQ(listed, tableUsages());
}

TEST(CommandLineTest, OptionsThatDoNotGoTogether) {
  const struct {
    std::vector<const char*> args;
    int status;
    CommandLine::Mode mode;
    bool changedOnly;
  } cases[] = {
      {{"--list-keys", "--changed"}, 0, CommandLine::Mode::ListKeys, true},
      {{"--changed", "--list-colors"}, 0, CommandLine::Mode::ListColors, true},
      {{"--changed"}, 2, CommandLine::Mode::Screens, true},
      {{"--changed", "--help"}, 2, CommandLine::Mode::Help, true},
      {{"--list-keys", "--bind", "0", "F4"}, 2, CommandLine::Mode::ListKeys, false},
      {{"--list-keys", "--list-colors"}, 2, CommandLine::Mode::ListKeys, false},  // alternatives of one use
      {{"--list-colors", "--changed", "--list-colors"}, 0, CommandLine::Mode::ListColors, true},
      {{"--help", "--version"}, 2, CommandLine::Mode::Help, false},
      {{"--cursor", "--list-keys"}, 2, CommandLine::Mode::ListKeys, false},  // two uses of the program
      {{"--bind", "0", "F4", "--set-color", "helpBg", "1", "--bind", "1", "F5"}, 0, CommandLine::Mode::Screens, false},
      {{"--pc-palette", "--no-mouse", "--cursor"}, 0, CommandLine::Mode::Screens, false},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("mo-cfg")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    CommandLine parsed;
    ::testing::internal::CaptureStderr();
    int status = parseCommandLine(static_cast<int>(argv.size()) - 1, argv.data(), parsed);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.args[0];
    EXPECT_EQ(parsed.mode, c.mode) << c.args[0];
    EXPECT_EQ(parsed.changedOnly, c.changedOnly) << c.args[0];
  }
}
