#include "app/key_catalogue.h"
#include "app/app_state.h"

// ---------------------------------------------------------------------------
// The key table, in grid order: name, KeyCode, free at load
// ---------------------------------------------------------------------------

const std::array<KeyBinding, kKeyTableRows> kKeyTableAtLoad = {{
    // 0-9: function keys, scan codes 59-68
    {"F1",         1210, 1},
    {"F2",         1211, 1},
    {"F3",         1212, 1},
    {"F4",         1213, 1},
    {"F5",         1214, 1},
    {"F6",         1215, 1},
    {"F7",         1216, 1},
    {"F8",         1217, 1},
    {"F9",         1218, 1},
    {"F10",        1219, 1},
    // 10-19: CTRL and a function key, scan codes 94-103
    {"CTRL-F1",    1245, 1},
    {"CTRL-F2",    1246, 1},
    {"CTRL-F3",    1247, 1},
    {"CTRL-F4",    1248, 1},
    {"CTRL-F5",    1249, 1},
    {"CTRL-F6",    1250, 1},
    {"CTRL-F7",    1251, 1},
    {"CTRL-F8",    1252, 1},
    {"CTRL-F9",    1253, 1},
    {"CTRL-F10",   1254, 1},
    // 20-29: SHIFT and a function key, scan codes 84-93
    {"SHIFT-F1",   1235, 1},
    {"SHIFT-F2",   1236, 1},
    {"SHIFT-F3",   1237, 1},
    {"SHIFT-F4",   1238, 1},
    {"SHIFT-F5",   1239, 1},
    {"SHIFT-F6",   1240, 1},
    {"SHIFT-F7",   1241, 1},
    {"SHIFT-F8",   1242, 1},
    {"SHIFT-F9",   1243, 1},
    {"SHIFT-F10",  1244, 1},
    // 30-39: ALT and a function key, scan codes 104-113
    {"ALT-F1",     1255, 1},
    {"ALT-F2",     1256, 1},
    {"ALT-F3",     1257, 1},
    {"ALT-F4",     1258, 1},
    {"ALT-F5",     1259, 1},
    {"ALT-F6",     1260, 1},
    {"ALT-F7",     1261, 1},
    {"ALT-F8",     1262, 1},
    {"ALT-F9",     1263, 1},
    {"ALT-F10",    1264, 1},
    // 40-65: ALT and a letter, the code from the letter key's scan code
    {"ALT-A",      1181, 1},
    {"ALT-B",      1199, 1},
    {"ALT-C",      1197, 1},
    {"ALT-D",      1183, 1},
    {"ALT-E",      1169, 1},
    {"ALT-F",      1184, 1},
    {"ALT-G",      1185, 1},
    {"ALT-H",      1186, 1},
    {"ALT-I",      1174, 1},
    {"ALT-J",      1187, 1},
    {"ALT-K",      1188, 1},
    {"ALT-L",      1189, 1},
    {"ALT-M",      1201, 1},
    {"ALT-N",      1200, 1},
    {"ALT-O",      1175, 1},
    {"ALT-P",      1176, 1},
    {"ALT-Q",      1167, 1},
    {"ALT-R",      1170, 1},
    {"ALT-S",      1182, 1},
    {"ALT-T",      1171, 1},
    {"ALT-U",      1173, 1},
    {"ALT-V",      1198, 1},
    {"ALT-W",      1168, 1},
    {"ALT-X",      1196, 1},
    {"ALT-Y",      1172, 1},
    {"ALT-Z",      1195, 1},
    // 66-69: placeholders that carry the codes of ALT-1 to ALT-4
    {"..",         1271, 0},
    {"..",         1272, 0},
    {"..",         1273, 0},
    {"..",         1274, 0},
    // 70-77: ALT and a digit, minus or equals, scan codes 124-131
    {"ALT-5",      1275, 1},
    {"ALT-6",      1276, 1},
    {"ALT-7",      1277, 1},
    {"ALT-8",      1278, 1},
    {"ALT-9",      1279, 1},
    {"ALT-0",      1280, 1},
    {"ALT--",      1281, 1},
    {"ALT-=",      1282, 1},
    // 78-79: placeholders
    {"..",         0,    0},
    {"..",         0,    0},
    // 80-110: control characters and a few other keys; rows 87 and 92 are
    // placeholders
    {"CTRL-A",     1,    1},
    {"CTRL-B",     2,    1},
    {"CTRL-C",     3,    1},
    {"CTRL-D",     4,    1},
    {"CTRL-E",     5,    1},
    {"CTRL-F",     6,    1},
    {"CTRL-G",     7,    1},
    {"..",         0,    0},
    {"CTRL-L",     12,   1},
    {"CTRL-N",     14,   1},
    {"CTRL-O",     15,   1},
    {"CTRL-P",     16,   1},
    {"..",         0,    0},
    {"CTRL-R",     18,   1},
    {"CTRL-S",     19,   1},
    {"CTRL-T",     20,   1},
    {"CTRL-U",     21,   1},
    {"CTRL-V",     22,   1},
    {"CTRL-W",     23,   1},
    {"CTRL-X",     24,   1},
    {"CTRL-Y",     25,   1},
    {"CTRL-Z",     26,   1},
    {"SHIFT-TAB",  1166, 1},
    {"CTRL-CR",    10,   1},
    {"CTRL-BS",    127,  1},
    {"CTRL-\\",    28,   1},
    {"CTRL-]",     29,   1},
    {"CTRL-2",     1154, 1},
    {"CTRL-6",     30,   1},
    {"CTRL--",     31,   1},
    {"ESC",        27,   1},
    // 111-119: placeholders
    {"..",         0,    0},
    {"..",         0,    0},
    {"..",         0,    0},
    {"..",         0,    0},
    {"..",         0,    0},
    {"..",         0,    0},
    {"..",         0,    0},
    {"..",         0,    0},
    {"..",         0,    0},
}};

// ---------------------------------------------------------------------------
// Editor functions
// ---------------------------------------------------------------------------

const char* const EditorFunctionNames[kEditorFunctions] = {
    "Delete word",
    "Pull-down menus",
    "File menu",
    "Edit menu",
    "Window menu",
    "Locate menu",
    "Block menu",
    "Print menu",
    "Macro menu",
    "Spelling menu",
    "Exit MOREL",
    "Mark beginning of block",
    "Mark end of block",
    "Hide block",
    "Delete block",
    "Goto beginning of block",
    "Copy block",
    "Move block",
    "Read in a text file",
    "Write block to a file",
    "Print block",
    "Print entire file",
    "Set left margin",
    "Set lines per printed pg.",
    "Copy block to clipboard",
    "Copy block from clipboard",
    "Restore line",
    "Clear to end of line",
    "Find text",
    "Replace text",
    "Enter a control code",
    "Enter a page break",
    "Undelete a line",
    "Insert a line",
    "Expand TABs",
    "Set TAB width",
    "Save current file",
    "Save all files",
    "Goto line",
    "Delete Line",
    "Set word wrap",
    "Find next",
    "Load file",
    "Quit file",
    "Change file name",
    "Zoom/unzoom window",
    "Next window",
    "Toggle window split",
    "Execute DOS command",
    "Resize window",
    "Toggle swapping",
    "Reformat paragraph",
    "DOS shell",
    "Spell check word",
    "Spell check file",
    "Other menu",
    "Reset block beginning",
    "Display system info.",
    "Record macro start/stop",
    "Macro key #0",
    "Macro key #1",
    "Macro key #2",
    "Macro key #3",
    "Macro key #4",
    "Macro key #5",
    "Macro key #6",
    "Macro key #7",
    "Macro key #8",
    "Macro key #9",
    "Online Help",
    "Line drawing mode",
    "Reformat Quoted Text",
    "*Not in use*",
};

namespace {

// Default key of each bindable function; no two share a key, and each is a
// usable row of the KeyTable.
constexpr KeyCode kDefaultKeyCodes[kBindableFunctions] = {
    20,   //  0 Delete word: CTRL-T
    27,   //  1 Pull-down menus: ESC
    1184, //  2 File menu: ALT-F
    1169, //  3 Edit menu: ALT-E
    1168, //  4 Window menu: ALT-W
    1189, //  5 Locate menu: ALT-L
    1199, //  6 Block menu: ALT-B
    1170, //  7 Print menu: ALT-R
    3,    //  8 Macro menu: CTRL-C
    1176, //  9 Spelling menu: ALT-P
    1196, // 10 Exit MOREL: ALT-X
    1218, // 11 Mark beginning of block: F9
    1219, // 12 Mark end of block: F10
    1264, // 13 Hide block: ALT-F10
    1172, // 14 Delete block: ALT-Y
    1253, // 15 Goto beginning of block: CTRL-F9
    1197, // 16 Copy block: ALT-C
    1198, // 17 Move block: ALT-V
    26,   // 18 Read in a text file: CTRL-Z
    24,   // 19 Write block to a file: CTRL-X
    2,    // 20 Print block: CTRL-B
    4,    // 21 Print entire file: CTRL-D
    1174, // 22 Set left margin: ALT-I
    1186, // 23 Set lines per printed pg.: ALT-H
    1183, // 24 Copy block to clipboard: ALT-D
    1185, // 25 Copy block from clipboard: ALT-G
    1173, // 26 Restore line: ALT-U
    5,    // 27 Clear to end of line: CTRL-E
    6,    // 28 Find text: CTRL-F
    18,   // 29 Replace text: CTRL-R
    15,   // 30 Enter a control code: CTRL-O
    16,   // 31 Enter a page break: CTRL-P
    21,   // 32 Undelete a line: CTRL-U
    14,   // 33 Insert a line: CTRL-N
    1166, // 34 Expand TABs: SHIFT-TAB
    1171, // 35 Set TAB width: ALT-T
    1211, // 36 Save current file: F2
    1256, // 37 Save all files: ALT-F2
    7,    // 38 Goto line: CTRL-G
    25,   // 39 Delete Line: CTRL-Y
    23,   // 40 Set word wrap: CTRL-W
    12,   // 41 Find next: CTRL-L
    1212, // 42 Load file: F3
    1257, // 43 Quit file: ALT-F3
    1213, // 44 Change file name: F4
    1214, // 45 Zoom/unzoom window: F5
    1215, // 46 Next window: F6
    1216, // 47 Toggle window split: F7
    1217, // 48 Execute DOS command: F8
    1249, // 49 Resize window: CTRL-F5
    19,   // 50 Toggle swapping: CTRL-S
    10,   // 51 Reformat paragraph: CTRL-CR
    1182, // 52 DOS shell: ALT-S
    1181, // 53 Spell check word: ALT-A
    1,    // 54 Spell check file: CTRL-A
    1175, // 55 Other menu: ALT-O
    1263, // 56 Reset block beginning: ALT-F9
    1201, // 57 Display system info.: ALT-M
    29,   // 58 Record macro start/stop: CTRL-]
    1244, // 59 Macro key #0: SHIFT-F10
    1235, // 60 Macro key #1: SHIFT-F1
    1236, // 61 Macro key #2: SHIFT-F2
    1237, // 62 Macro key #3: SHIFT-F3
    1238, // 63 Macro key #4: SHIFT-F4
    1239, // 64 Macro key #5: SHIFT-F5
    1240, // 65 Macro key #6: SHIFT-F6
    1241, // 66 Macro key #7: SHIFT-F7
    1242, // 67 Macro key #8: SHIFT-F8
    1243, // 68 Macro key #9: SHIFT-F9
    1210, // 69 Online Help: F1
    1281, // 70 Line drawing mode: ALT--
    28,   // 71 Reformat Quoted Text: CTRL-\ (backslash)
};

}  // namespace

void setDefaultKeyBindings() {
  for (int i = 0; i < kBindableFunctions; ++i) appState.FunctionKeyCodes[i] = kDefaultKeyCodes[i];
  appState.FunctionKeyCodes[kBindableFunctions] = 0;
}

KeyCode defaultKeyCode(int f) { return kDefaultKeyCodes[f]; }

int defaultFunctionOfCode(KeyCode code) {
  for (int i = 0; i < kBindableFunctions; ++i)
    if (kDefaultKeyCodes[i] == code) return i;
  return -1;
}

int keyRowOfCode(KeyCode code) {
  for (int row = 0; row < kKeyTableRows; ++row)
    if (appState.KeyTable[row].code == code) return row;
  return -1;
}

int functionOfCode(KeyCode code) {
  for (int i = 0; i < kEditorFunctions && appState.FunctionKeyCodes[i] != 0; ++i)
    if (appState.FunctionKeyCodes[i] == code) return i;
  return -1;
}
