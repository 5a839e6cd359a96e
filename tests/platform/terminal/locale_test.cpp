// Whether the user's locale sends the screen as UTF-8: the first of LC_ALL,
// LC_CTYPE and LANG that is set decides, and the program's own locale stays
// "C".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/terminal.h"

namespace {

TEST(LocaleTest, TheFirstVariableSetDecides) {
  const struct {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {"C.UTF-8", nullptr, nullptr, true},
      {"C", nullptr, "C.UTF-8", false},             // LC_ALL before LANG
      {nullptr, "POSIX", "C.utf8", false},           // LC_CTYPE before LANG
      {"", "", "C.utf8", true},                      // empty is unset
      {nullptr, "de_DE.utf8@euro", nullptr, true},   // not installed: its name says
      {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {nullptr, nullptr, "en_US", false},            // not installed, no codeset
      {nullptr, nullptr, nullptr, false},
  };
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> saved;
  for (const char* name : names)
    saved.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
  for (const auto& c : cases) {
    const char* values[] = {c.lcAll, c.lcCtype, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i])
        setenv(names[i], values[i], 1);
      else
        unsetenv(names[i]);
    }
    std::string what = std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcCtype ? c.lcCtype : "-") +
                       " " + (c.lang ? c.lang : "-");
    EXPECT_EQ(terminal::utf8Locale(), c.utf8) << what;
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << what;
  }
  for (int i = 0; i < 3; ++i) {
    if (saved[i])
      setenv(names[i], saved[i]->c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

}  // namespace
