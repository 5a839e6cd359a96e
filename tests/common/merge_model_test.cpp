// The saves' merge with another program's save, checked against a model on
// random cases: a common file, this run's changes and the other program's
// (functions, keys and colour items chosen at random, from a few so that
// they often meet), every question answered Y, T or ESC at random. Each
// case runs the real save (the file on the disk, the boxes on the emulated
// screen). Seeded: a failure names its seed.
//
// The model: each function (or line) gets the value of the side that
// changed it. Changes touch where they share a function or a key, in any of
// the three files, directly or through other changes; a group of touching
// changes that cannot all hold (one function given two keys, one key given
// two functions) is asked about once, and takes one side whole. ESC saves
// nothing.
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/key_bindings.h"
#include "app/key_catalogue.h"
#include "app/key_merge.h"
#include "app/key_moves.h"
#include "colors/settings_file.h"
#include "colors/settings_merge.h"
#include "platform/headless/headless.h"
#include "support/scratch_dir.h"

namespace {

constexpr int kSeeds = 500;

// What the boxes of one save asked and told, answered from `answers`.
struct Dialogue {
  std::vector<std::string> questions;
  std::vector<char> answers;  // 'Y', 'T' or 27, one for each question
  std::vector<std::string> told;
};

// The text of the box on the screen, its rows joined by blanks (a long text
// wraps), without the frame.
std::string boxText() {
  std::string text;
  for (const std::string& row : headless::screenTrimmed()) {
    std::size_t left = row.find("\u2502 "), right = row.rfind(" \u2502");
    if (left == std::string::npos || right == std::string::npos || right <= left) continue;
    left += std::string("\u2502 ").size();
    text += (text.empty() ? "" : " ") + headless::trimmed(row.substr(left, right - left));
  }
  return text;
}

class MergeModel : public ScratchDirTest {
 protected:
  // Answers each box the save shows: a question (it offers "(Y)ours") with
  // Y, T or ESC from `rng`, any other box with ENTER.
  void answerBoxes(Dialogue& d, std::mt19937& rng) {
    pc().then([this, &d, &rng] {
      std::string text = boxText();
      if (text.find("(Y)ours") != std::string::npos) {
        static const char kAnswers[] = {'Y', 'T', 27};
        char a = kAnswers[rng() % 3];
        d.questions.push_back(text);
        d.answers.push_back(a);
        pc().key(a == 27 ? 27 : (rng() % 2 ? a : std::tolower(a)));
      } else {
        d.told.push_back(text);
        pc().key(13);
      }
      answerBoxes(d, rng);
    });
  }
};

// --------------------------------------------------------------------------
// MO.KEY
// --------------------------------------------------------------------------

// The keys a function may be given: every key of the table but the
// placeholders.
std::vector<KeyCode> usableKeys() {
  std::vector<KeyCode> keys;
  for (const KeyBinding& k : kKeyTableAtLoad)
    if (k.code != 0 && std::string(k.name) != "..") keys.push_back(k.code);
  return keys;
}

// `keys` after `n` random changes among `functions` and `pool`, each as the
// editor allows: a function onto a free key, off its key, or two functions
// swapping theirs.
KeyList changedKeys(KeyList keys, int n, const std::vector<int>& functions, const std::vector<KeyCode>& pool,
                    std::mt19937& rng) {
  for (int i = 0; i < n; ++i) {
    int f = functions[rng() % functions.size()];
    switch (rng() % 4) {
      case 0: keys[f] = kNoKeyCode; break;
      case 1: std::swap(keys[f], keys[functions[rng() % functions.size()]]); break;
      default: {
        KeyCode k = pool[rng() % pool.size()];
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys[f] = k;
      }
    }
  }
  return keys;
}

// MO.KEY holding `keys`: every function, or only up to the last with a key.
std::string keyFile(const KeyList& keys, bool whole) {
  int end = kBindableFunctions;
  if (!whole)
    while (end > 0 && keys[end - 1] == kNoKeyCode) --end;
  std::string text;
  for (int f = 0; f < end; ++f) {
    int row = keyRowOfCode(keys[f]);
    text += std::to_string(keys[f]) + "\r\n" + (row >= 0 ? kKeyTableAtLoad[row].name : "N/A") + "\r\n";
  }
  return text;
}

// The lines of `text`, each without its CR LF.
std::vector<std::string> dosLinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < text.size(); at = end + 2) {
    end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// The keys an MO.KEY holds, as the editor reads them: up to a 0 or the end.
KeyList keysOfFile(const std::string& text) {
  KeyList keys;
  keys.fill(kNoKeyCode);
  std::vector<std::string> lines = dosLinesOf(text);
  for (std::size_t f = 0; f < kBindableFunctions && 2 * f < lines.size(); ++f) {
    int code = std::atoi(lines[2 * f].c_str());
    if (code == 0) break;
    keys[f] = static_cast<KeyCode>(code);
  }
  return keys;
}

std::string keyNames(const KeyList& k, const std::vector<int>& functions) {
  std::string out;
  for (int f : functions) out += " " + std::to_string(f) + ":" + std::to_string(k[f]);
  return out;
}

TEST_F(MergeModel, MoKey) {
  const std::vector<KeyCode> usable = usableKeys();
  int asked = 0, escaped = 0, merged = 0, chained = 0;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    machine(25);
    // A few functions and the keys around them: their own, and some others.
    setDefaultKeyBindings();
    KeyList defaults = keyListOf(appState.FunctionKeyCodes);
    std::vector<int> functions;
    std::vector<KeyCode> pool;
    for (int i = 0; i < 5; ++i) {
      // The last function at times: a file without its key ends before it.
      int f = i == 0 && rng() % 2 ? kBindableFunctions - 1 : static_cast<int>(rng() % kBindableFunctions);
      functions.push_back(f);
      pool.push_back(defaults[f]);
    }
    for (int i = 0; i < 3; ++i) pool.push_back(usable[rng() % usable.size()]);
    const KeyList base = changedKeys(defaults, static_cast<int>(rng() % 3), functions, pool, rng);
    const KeyList mine = changedKeys(base, static_cast<int>(rng() % 6), functions, pool, rng);
    const KeyList theirs = changedKeys(base, static_cast<int>(rng() % 6), functions, pool, rng);

    writeFile("MO.KEY", keyFile(base, rng() % 2));
    loadKeyBindings();
    std::copy(mine.begin(), mine.end(), appState.FunctionKeyCodes);
    appState.FunctionKeyCodes[kBindableFunctions] = 0;
    const std::string theirFile = keyFile(theirs, rng() % 2);
    writeFile("MO.KEY", theirFile);

    Dialogue d;
    answerBoxes(d, rng);
    const bool written = saveKeyBindings().saved();

    // The model's groups of touching changes, in the order of their first
    // function, and which of them cannot all hold.
    auto mineChanged = [&](int f) { return mine[f] != base[f]; };
    auto theirsChanged = [&](int f) { return theirs[f] != base[f]; };
    KeyList naive;
    for (int f = 0; f < kBindableFunctions; ++f) naive[f] = mineChanged(f) ? mine[f] : theirs[f];
    auto touch = [&](int f, int g) {
      for (KeyCode a : {base[f], mine[f], theirs[f]})
        for (KeyCode b : {base[g], mine[g], theirs[g]})
          if (a != kNoKeyCode && a == b) return true;
      return false;
    };
    std::vector<int> groupOf(kBindableFunctions, -1);
    std::vector<std::vector<int>> groups;
    for (int f = 0; f < kBindableFunctions; ++f) {
      if (groupOf[f] >= 0 || !(mineChanged(f) || theirsChanged(f))) continue;
      groups.emplace_back();
      std::vector<int> todo = {f};
      groupOf[f] = static_cast<int>(groups.size() - 1);
      while (!todo.empty()) {
        int g = todo.back();
        todo.pop_back();
        groups.back().push_back(g);
        for (int h = 0; h < kBindableFunctions; ++h)
          if (groupOf[h] < 0 && (mineChanged(h) || theirsChanged(h)) && touch(g, h)) {
            groupOf[h] = groupOf[f];
            todo.push_back(h);
          }
      }
      std::sort(groups.back().begin(), groups.back().end());
    }
    std::vector<int> contested;  // groups asked about, in order
    for (std::size_t i = 0; i < groups.size(); ++i) {
      bool clash = false;
      for (int f : groups[i]) {
        clash = clash || (mineChanged(f) && theirsChanged(f) && mine[f] != theirs[f]);
        for (int g : groups[i]) clash = clash || (f != g && naive[f] != kNoKeyCode && naive[f] == naive[g]);
      }
      if (clash) contested.push_back(static_cast<int>(i));
    }

    const std::string sides = "\n  base/mine/theirs:" + keyNames(base, functions) + " /" + keyNames(mine, functions) +
                              " /" + keyNames(theirs, functions);
    const bool escape = std::find(d.answers.begin(), d.answers.end(), 27) != d.answers.end();
    const std::size_t expectedQuestions =
        escape ? static_cast<std::size_t>(std::find(d.answers.begin(), d.answers.end(), 27) - d.answers.begin() + 1)
               : contested.size();
    ASSERT_EQ(d.questions.size(), expectedQuestions) << "asked when both touched the same function or key" << sides;
    for (std::size_t q = 0; q < d.questions.size(); ++q)
      EXPECT_NE(d.questions[q].find(EditorFunctionNames[groups[static_cast<std::size_t>(contested[q])][0]]),
                std::string::npos)
          << d.questions[q] << sides;
    asked += !d.questions.empty();
    for (int g : contested) chained += groups[static_cast<std::size_t>(g)].size() > 1;
    if (escape) {
      ++escaped;
      EXPECT_FALSE(written);
      EXPECT_EQ(readFile("MO.KEY"), theirFile) << "ESC saves nothing";
      continue;
    }
    ASSERT_TRUE(written) << sides;
    const KeyList saved = keysOfFile(readFile("MO.KEY"));
    KeyList expected = naive;
    for (std::size_t q = 0; q < contested.size(); ++q)
      for (int f : groups[static_cast<std::size_t>(contested[q])]) expected[f] = d.answers[q] == 'T' ? theirs[f] : mine[f];
    EXPECT_EQ(saved, expected) << sides;
    std::set<KeyCode> used;
    for (int f = 0; f < kBindableFunctions; ++f) {
      EXPECT_TRUE(saved[f] == mine[f] || saved[f] == theirs[f]) << "function " << f << " dropped" << sides;
      EXPECT_TRUE(saved[f] == kNoKeyCode || used.insert(saved[f]).second)
          << "key " << saved[f] << " carries two functions" << sides;
    }
    const bool keptTheirs = saved != mine;
    EXPECT_EQ(d.told.size(), keptTheirs ? 1u : 0u) << "a box names what came from the other program" << sides;
    merged += keptTheirs;
  }
  std::printf("%d seeds: %d asked (%d questions about several functions), %d of them escaped; %d kept another "
              "program's changes\n",
              kSeeds, asked, chained, escaped, merged);
  // The cases reach every path.
  EXPECT_GT(asked, kSeeds / 10);
  EXPECT_GT(chained, 0);
  EXPECT_GT(escaped, 0);
  EXPECT_GT(merged, kSeeds / 10);
}

// --------------------------------------------------------------------------
// MO.CFG
// --------------------------------------------------------------------------

std::string settingsFile(const SettingsLines& lines) {
  std::string text;
  for (int16_t v : lines) text += std::to_string(v) + "\r\n";
  return text;
}

SettingsLines changedLines(SettingsLines lines, int n, const std::vector<int>& items, std::mt19937& rng) {
  for (int i = 0; i < n; ++i) lines[static_cast<std::size_t>(items[rng() % items.size()])] = static_cast<int16_t>(rng() % 16);
  return lines;
}

SettingsLines linesOfFile(const std::string& text) {
  SettingsLines lines{};
  std::vector<std::string> read = dosLinesOf(text);
  for (std::size_t i = 0; i < lines.size() && i < read.size(); ++i)
    lines[i] = static_cast<int16_t>(std::atoi(read[i].c_str()));
  return lines;
}

TEST_F(MergeModel, MoCfg) {
  int asked = 0, escaped = 0, merged = 0;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    machine(25);
    std::vector<int> items;  // indexes of lines, a few
    for (int i = 0; i < 5; ++i) items.push_back(static_cast<int>(rng() % kSettingsLines));
    SettingsLines start{};
    for (auto& v : start) v = static_cast<int16_t>(rng() % 16);
    const SettingsLines base = start;
    const SettingsLines mine = changedLines(base, static_cast<int>(rng() % 4), items, rng);
    const SettingsLines theirs = changedLines(base, static_cast<int>(rng() % 4), items, rng);

    writeFile("MO.CFG", settingsFile(base));
    loadColorSettings();
    for (int line = 1; line <= kSettingsLines; ++line) setSettingsLineValue(line, mine[static_cast<std::size_t>(line - 1)]);
    writeFile("MO.CFG", settingsFile(theirs));

    Dialogue d;
    answerBoxes(d, rng);
    const bool written = saveColorSettings().saved();

    std::vector<int> contested;  // lines, 1..32
    SettingsLines expected{};
    for (int i = 0; i < kSettingsLines; ++i) {
      const bool ours = mine[i] != base[i], other = theirs[i] != base[i];
      expected[i] = ours ? mine[i] : theirs[i];
      if (ours && other && mine[i] != theirs[i]) contested.push_back(i + 1);
    }
    const bool escape = std::find(d.answers.begin(), d.answers.end(), 27) != d.answers.end();
    const std::size_t expectedQuestions =
        escape ? static_cast<std::size_t>(std::find(d.answers.begin(), d.answers.end(), 27) - d.answers.begin() + 1)
               : contested.size();
    ASSERT_EQ(d.questions.size(), expectedQuestions) << "asked when both changed the same item";
    for (std::size_t q = 0; q < d.questions.size(); ++q) {
      const int line = contested[q];
      const std::string values = "(Y)ours " + std::to_string(mine[static_cast<std::size_t>(line - 1)]) +
                                 " or (T)heirs " + std::to_string(theirs[static_cast<std::size_t>(line - 1)]);
      EXPECT_NE(d.questions[q].find(settingsLineLabel(line)), std::string::npos) << d.questions[q];
      EXPECT_NE(d.questions[q].find(values), std::string::npos) << d.questions[q];
    }
    asked += !d.questions.empty();
    if (escape) {
      ++escaped;
      EXPECT_FALSE(written);
      EXPECT_EQ(readFile("MO.CFG"), settingsFile(theirs)) << "ESC saves nothing";
      continue;
    }
    ASSERT_TRUE(written);
    for (std::size_t q = 0; q < contested.size(); ++q)
      if (d.answers[q] == 'T')
        expected[static_cast<std::size_t>(contested[q] - 1)] = theirs[static_cast<std::size_t>(contested[q] - 1)];
    const SettingsLines saved = linesOfFile(readFile("MO.CFG"));
    EXPECT_EQ(saved, expected);
    const bool keptTheirs = saved != mine;
    EXPECT_EQ(d.told.size(), keptTheirs ? 1u : 0u) << "a box names what came from the other program";
    merged += keptTheirs;
  }
  std::printf("%d seeds: %d asked, %d of them escaped; %d kept another program's changes\n", kSeeds, asked, escaped,
              merged);
  EXPECT_GT(asked, kSeeds / 10);
  EXPECT_GT(escaped, 0);
  EXPECT_GT(merged, kSeeds / 10);
}

}  // namespace
