/*
 * Pins the key table and the two lookups that work over it and the binding list. The table in
 * appState gives each row a name and a code, while FunctionKeyCodes holds one code per function
 * and ends at a zero. keyRowOfCode goes from a code to a table row and functionOfCode from a code
 * to a function index, so the defaults are checked by sending each code through both.
 */
#include "app/key_catalogue.h"

#include <cstring>
#include <set>
#include <string>

#include "support/fixture.h"
#include "ui/ui_state.h"
#include "app/app_state.h"

class KeyCatalogueTest : public MachineTest {};

TEST_F(KeyCatalogueTest, TableShape) {
  int placeholders = 0;
  std::set<int> codes;
  for (int k = 0; k < kKeyTableRows; ++k) {
    const KeyBinding& row = appState.KeyTable[k];
    bool placeholder = std::strcmp(row.name, "..") == 0;
    placeholders += placeholder;
    EXPECT_EQ(row.free, placeholder ? 0 : 1) << k;
    // SHIFT-TAB, at nine characters, just fits.
    EXPECT_LE(std::strlen(row.name), 9u) << k;
    EXPECT_EQ(row.description, nullptr) << k;
    EXPECT_EQ(row.function, -1) << k;
    // Several placeholders share code 0, so zeros stay out of the uniqueness check.
    if (row.code != 0) {
      EXPECT_TRUE(codes.insert(row.code).second) << "code shared: " << row.code;
    }
    if (!placeholder) {
      EXPECT_GT(row.code, 0) << k;
    }
  }
  EXPECT_EQ(placeholders, 17);
  // Placeholders 66-69 carry ALT-1 to ALT-4; the others carry nothing.
  for (int k = 66; k <= 69; ++k) EXPECT_EQ(appState.KeyTable[k].code, 1205 + k) << k;
  // 103 named keys plus the four coded placeholders; with the other 13 placeholders that makes 120
  // rows.
  EXPECT_EQ(codes.size(), 103u + 4u);

  const struct {
    int row;
    const char* name;
    KeyCode code;
  } spots[] = {
      {0, "F1", 1210},        {19, "CTRL-F10", 1254}, {20, "SHIFT-F1", 1235}, {39, "ALT-F10", 1264},
      {40, "ALT-A", 1181},    {65, "ALT-Z", 1195},    {76, "ALT--", 1281},    {77, "ALT-=", 1282},
      {88, "CTRL-L", 12},     {102, "SHIFT-TAB", 1166}, {103, "CTRL-CR", 10}, {104, "CTRL-BS", 127},
      {105, "CTRL-\\", 28},   {107, "CTRL-2", 1154},  {108, "CTRL-6", 30},    {110, "ESC", 27},
  };
  for (const auto& s : spots) {
    EXPECT_STREQ(appState.KeyTable[s.row].name, s.name) << s.row;
    EXPECT_EQ(appState.KeyTable[s.row].code, s.code) << s.name;
  }
}

TEST_F(KeyCatalogueTest, DefaultsBindEveryFunctionToItsOwnUsableKey) {
  // A marker value: it must still be there at the end, as setting the defaults leaves the hot keys
  // alone.
  ui_state.HotKeyTable.codes[0] = 99;
  setDefaultKeyBindings();
  std::set<int> used;
  for (int i = 0; i < kBindableFunctions; ++i) {
    int row = keyRowOfCode(appState.FunctionKeyCodes[i]);
    // Stops the test before a -1 could index the table.
    ASSERT_GE(row, 0) << i;
    EXPECT_NE(appState.KeyTable[row].name[0], '.') << i;
    EXPECT_TRUE(used.insert(appState.FunctionKeyCodes[i]).second) << i;
    // The lookup gives the lowest matching index, so this also fails if an earlier function holds
    // the same code.
    EXPECT_EQ(functionOfCode(appState.FunctionKeyCodes[i]), i);
  }
  EXPECT_EQ(appState.FunctionKeyCodes[kBindableFunctions], 0);
  EXPECT_STREQ(EditorFunctionNames[36], "Save current file");
  EXPECT_STREQ(EditorFunctionNames[71], "Reformat Quoted Text");
  EXPECT_STREQ(EditorFunctionNames[72], "*Not in use*");
  EXPECT_EQ(appState.FunctionKeyCodes[36], 1211);
  EXPECT_EQ(appState.FunctionKeyCodes[71], 28);

  std::set<std::string> freeKeys;
  // Each named row has free set whether bound or not, so the used codes must be taken out: 103
  // named keys less 72 bound leaves the 31 below.
  for (const KeyBinding& row : appState.KeyTable)
    if (row.free && !used.count(row.code)) freeKeys.insert(row.name);
  const std::set<std::string> expected = {
      "CTRL-F1", "CTRL-F2", "CTRL-F3", "CTRL-F4", "CTRL-F6", "CTRL-F7", "CTRL-F8", "CTRL-F10",
      "ALT-F1",  "ALT-F4",  "ALT-F5",  "ALT-F6",  "ALT-F7",  "ALT-F8",  "ALT-J",   "ALT-K",
      "ALT-N",   "ALT-Q",   "ALT-Z",   "ALT-5",   "ALT-6",   "ALT-7",   "ALT-8",   "ALT-9",
      "ALT-0",   "ALT-=",   "CTRL-V",  "CTRL-BS", "CTRL-2",  "CTRL-6",  "CTRL--"};
  EXPECT_EQ(freeKeys, expected);

  // Nothing but the list changes.
  EXPECT_EQ(ui_state.HotKeyTable.codes[0], 99);
  for (const KeyBinding& row : appState.KeyTable) EXPECT_EQ(row.function, -1);
}

TEST_F(KeyCatalogueTest, LookupsStopWhereTheyShould) {
  EXPECT_EQ(keyRowOfCode(1400), -1);
  // Zero is matched like any other code, so an empty slot yields a row and not -1; rows 66 to 69
  // are passed over because they carry codes.
  EXPECT_EQ(keyRowOfCode(0), 78);  // the first placeholder without a key
  appState.FunctionKeyCodes[0] = 1211;
  appState.FunctionKeyCodes[1] = 0;
  appState.FunctionKeyCodes[2] = 1212;  // after the end marker: not a binding
  appState.FunctionKeyCodes[3] = 1211;
  // Slots 0 and 3 both hold 1211, and the first wins; the scan ends at the zero in slot 1, so 1212
  // in slot 2 is not found.
  EXPECT_EQ(functionOfCode(1211), 0);
  EXPECT_EQ(functionOfCode(1212), -1);
}
