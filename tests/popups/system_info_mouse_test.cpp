// The boxes that wait for any key take a mouse press as that key.
#include <string>

#include "popups/system_info.h"
#include "support/fixture.h"
#include "ui/keyboard.h"
#include "ui/ui_state.h"

using headless::rowText;

class AnyKeyBoxMouseTest : public MachineTest {};

TEST_F(AnyKeyBoxMouseTest, PressClosesTheSystemInformationWindowButTheWheelDoesNot) {
  ui_state.HotKeyTable.codes[0] = 1201;  // ALT-M
  ui_state.HotKeyTable.handlers[0] = onSystemInfoHotKey;
  pc().key(1201);
  std::string open, afterWheel, closed;
  // These three cells hold the left end of the window's top border while it is open, and blanks
  // once it has closed.
  pc().then([&] { open = rowText(11, 11, 13); });
  pc().wheel(15, 20, true);
  // The idle passes give the open window time to react to the wheel before the screen is read
  // again.
  pc().idle(2);
  pc().then([&] { afterWheel = rowText(11, 11, 13); });
  pc().click(15, 20, 1);
  pc().then([&] { closed = rowText(11, 11, 13); });
  pc().key('x');
  // Getting 'x' here shows that the window used up the mouse press.
  EXPECT_EQ(get_key(), 'x');
  EXPECT_EQ(open, "┌──");
  EXPECT_EQ(afterWheel, "┌──");
  EXPECT_EQ(closed, "   ");
}
