// The one rule of moving functions to keys, as ENTER and --bind use it: a
// change of several moves is checked as a whole, and a refused one changes
// nothing.
#include "app/key_moves.h"

#include <string>
#include <vector>

#include "app/key_catalogue.h"
#include "support/fixture.h"
#include "app/app_state.h"

namespace {

int row(const char* name) {
  for (int k = 0; k < kKeyTableRows; ++k)
    if (std::string(appState.KeyTable[k].name) == name) return k;
  return -1;
}

int placeholderRow() {
  for (int k = 0; k < kKeyTableRows; ++k)
    if (appState.KeyTable[k].name[0] == '.') return k;
  return -1;
}

class KeyMovesTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    setDefaultKeyBindings();
    setUpRows();
  }
};

}  // namespace

TEST_F(KeyMovesTest, RefusedChangesLeaveEverythingAsItWas) {
  const std::string rule = std::string(kMoveRule) + "\n";
  const struct {
    const char* what;
    std::vector<KeyMove> moves;
    std::string message;
  } cases[] = {
      {"onto a bound key", {{0, row("CTRL-Y")}}, rule + "CTRL-Y still carries Delete Line"},
      {"two onto one key", {{0, row("ALT-F4")}, {1, row("ALT-F4")}},
       rule + "ALT-F4 would carry both Delete word and Pull-down menus"},
      {"half a swap", {{39, row("CTRL-T")}}, rule + "CTRL-T still carries Delete word"},
      {"onto a placeholder", {{0, placeholderRow()}}, rule + ".. is not available for use"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BindingState before = currentBindings();
    EXPECT_EQ(moveFunctions(c.moves), c.message);
    EXPECT_TRUE(currentBindings() == before);
  }
}

TEST_F(KeyMovesTest, ASwapIsOneChangeAndTheRowsFollow) {
  const int ctrlT = row("CTRL-T"), ctrlY = row("CTRL-Y"), altF4 = row("ALT-F4");
  ASSERT_EQ(appState.KeyTable[ctrlT].function, 0);
  ASSERT_EQ(appState.KeyTable[ctrlY].function, 39);
  EXPECT_EQ(moveFunctions({{0, ctrlY}, {39, ctrlT}}), "");
  EXPECT_EQ(appState.FunctionKeyCodes[0], appState.KeyTable[ctrlY].code);
  EXPECT_EQ(appState.FunctionKeyCodes[39], appState.KeyTable[ctrlT].code);
  EXPECT_EQ(appState.KeyTable[ctrlY].function, 0);
  EXPECT_STREQ(appState.KeyTable[ctrlY].description, "Delete word");
  EXPECT_EQ(appState.KeyTable[ctrlT].function, 39);

  // Onto a free key: the old row is free; onto no key: the function keeps
  // its place in the list with no key.
  EXPECT_EQ(moveFunctions({{0, altF4}, {69, -1}}), "");
  EXPECT_EQ(appState.KeyTable[ctrlY].free, 1);
  EXPECT_EQ(appState.KeyTable[ctrlY].function, -1);
  EXPECT_EQ(appState.KeyTable[altF4].function, 0);
  EXPECT_EQ(appState.KeyTable[altF4].free, 0);
  EXPECT_EQ(appState.FunctionKeyCodes[69], kNoKeyCode);
  EXPECT_EQ(appState.KeyTable[row("F1")].free, 1);
}

TEST_F(KeyMovesTest, AFunctionPastTheEndOfTheListGetsItsPlace) {
  appState.FunctionKeyCodes[3] = 0;  // a short MO.KEY: three functions
  setUpRows();
  EXPECT_EQ(moveFunctions({{5, row("ALT-F4")}}), "");
  EXPECT_EQ(appState.FunctionKeyCodes[3], kNoKeyCode);
  EXPECT_EQ(appState.FunctionKeyCodes[4], kNoKeyCode);
  EXPECT_EQ(appState.FunctionKeyCodes[5], appState.KeyTable[row("ALT-F4")].code);
  EXPECT_EQ(appState.FunctionKeyCodes[6], defaultKeyCode(6));  // past the list, as it was

  // No key past the end: nothing to change.
  appState.FunctionKeyCodes[3] = 0;
  const BindingState before = currentBindings();
  EXPECT_EQ(moveFunctions({{10, -1}}), "");
  EXPECT_TRUE(currentBindings() == before);
}
