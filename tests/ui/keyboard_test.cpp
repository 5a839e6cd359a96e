#include "ui/keyboard.h"

#include <string>
#include <vector>

#include "platform/pc/pc.h"
#include "support/fixture.h"
#include "ui/key_codes.h"
#include "ui/ui_state.h"

namespace {
std::string calls;
void handlerA() { calls += "A"; }
void handlerB() { calls += "B"; }
// A handler that reads keys itself, as help does.
void nestedReader() {
  calls += "N";
  calls += std::to_string(get_key());
}
}  // namespace

class KeyboardTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    calls.clear();
  }
};

TEST_F(KeyboardTest, ExtendedKeysAndControlKeys) {
  for (int code : {3, 13, 27, 1151, 1210, 1223}) {
    pc().key(code);
    EXPECT_EQ(get_key(), code);
  }
}

// Esc closes help and the boxes: a slot given Esc (by MO.KEY) never takes it.
TEST_F(KeyboardTest, EscIsNeverAHotKey) {
  ui_state.HotKeyTable.codes[0] = 27;
  ui_state.HotKeyTable.handlers[0] = handlerA;
  ui_state.HotKeyTable.codes[1] = kKeyAltM;
  ui_state.HotKeyTable.handlers[1] = handlerB;
  pc().key(27);
  pc().key(kKeyAltM);
  pc().key(27);
  EXPECT_EQ(get_key(), 27);
  EXPECT_EQ(get_key(), 27);
  EXPECT_EQ(calls, "B");
}

TEST_F(KeyboardTest, HotKeysRunInsideGetKeyInSlotOrder) {
  ui_state.HotKeyTable.codes[0] = kKeyF1;
  ui_state.HotKeyTable.handlers[0] = handlerA;
  ui_state.HotKeyTable.codes[1] = kKeyF1;
  ui_state.HotKeyTable.handlers[1] = handlerB;
  pc().key(kKeyF1);
  pc().key('x');
  EXPECT_EQ(get_key(), 'x');
  EXPECT_EQ(calls, "AB");
}

TEST_F(KeyboardTest, ZeroEndsTableAndMinusOneSkipsSlot) {
  ui_state.HotKeyTable.codes[0] = 0;
  ui_state.HotKeyTable.codes[1] = kKeyAltM;
  ui_state.HotKeyTable.handlers[1] = handlerA;
  pc().key(kKeyAltM);
  EXPECT_EQ(get_key(), kKeyAltM);  // slot 1 is never consulted

  ui_state.HotKeyTable.codes[0] = -1;
  ui_state.HotKeyTable.handlers[0] = handlerB;
  pc().key(kKeyAltM);
  pc().key('y');
  EXPECT_EQ(get_key(), 'y');
  EXPECT_EQ(calls, "A");
}

TEST_F(KeyboardTest, HotKeyInsideHandlerIsDispatchedAgain) {
  ui_state.HotKeyTable.codes[0] = kKeyAltS;
  ui_state.HotKeyTable.handlers[0] = nestedReader;
  pc().key(kKeyAltS);
  pc().key(kKeyAltS);
  pc().key('1');  // read by the inner handler
  pc().key('2');  // read by the outer handler
  pc().key('z');
  EXPECT_EQ(get_key(), 'z');
  EXPECT_EQ(calls, "NN4950");
}

TEST_F(KeyboardTest, FlushKeysDropsTypeAheadAndReturnsWhenEmpty) {
  flush_keys();  // nothing waiting: returns at once
  pc::queueKeys(std::vector<uint8_t>{0, 59, 'a', 'b'});
  flush_keys();
  EXPECT_FALSE(pc::keyBuffered());
  EXPECT_EQ(key_waiting(), 0);
}

// A reader of keys alone gets no event when the terminal says more of
// itself, yet what that changed (its colours) is presented at once, and the
// program's handler has run: the key after it is read as the terminal
// makes it.
TEST_F(KeyboardTest, WhatTheTerminalSaysShowsWhileKeysAloneAreRead) {
  static int handled;
  handled = 0;
  pc::setTerminalChangeHandler([] { ++handled; });
  pc().terminalSays({"xterm", {}, {}});
  pc().key('x');
  EXPECT_EQ(get_key(), 'x');
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(pc().presents, 2);  // before the wait, and once the terminal spoke
  EXPECT_EQ(pc::terminalChanges(), 1u);
}
