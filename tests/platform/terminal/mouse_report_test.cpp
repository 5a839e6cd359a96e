// Mouse reports and unknown key sequences in the terminal's input.
#include "platform/terminal/mouse_report.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

using namespace std::literals;
using Kind = pc::InputEvent::Kind;
using terminal::KeyDecoder;

namespace {

// An event as "kind row,col button clicks" (or "unknown <bytes>").
std::string describe(const pc::InputEvent& e) {
  if (e.kind == Kind::Unknown) return "unknown " + e.bytes;
  const char* kind = e.kind == Kind::Press ? "press" : e.kind == Kind::WheelUp ? "up" : "down";
  return std::string(kind) + " " + std::to_string(e.row) + "," + std::to_string(e.col) + " b" +
         std::to_string(e.button);
}

struct Case {
  std::string_view bytes;
  std::vector<std::string> events;  // what the decoder reports beside the keys
  std::vector<uint8_t> keys;        // the DOS key bytes it gives
};

}  // namespace

TEST(MouseReportTest, DecoderTurnsReportsIntoEventsAndNeverIntoKeys) {
  const Case cases[] = {
      {"\033[<0;12;5M"sv, {"press 5,12 b0"}, {}},
      {"\033[<0;12;5m"sv, {}, {}},                     // release
      {"\033[<2;1;1M"sv, {"press 1,1 b2"}, {}},        // right button
      {"\033[<16;3;4M"sv, {"press 4,3 b0"}, {}},       // Ctrl held: a press all the same
      {"\033[<32;3;4M"sv, {}, {}},                     // motion with a button down
      {"\033[<64;40;10M"sv, {"up 10,40 b0"}, {}},
      {"\033[<65;40;10M"sv, {"down 10,40 b0"}, {}},
      {"\033[<66;40;10M"sv, {}, {}},                   // sideways wheel
      {"\033[<0;300;5M"sv, {"press 5,300 b0"}, {}},    // SGR has no column limit
      {"\033[M +%"sv, {"press 5,11 b0"}, {}},          // X10: values + 32
      {"\033[M#+%"sv, {}, {}},                         // X10 release
      {"\033[<0;2;3Ma"sv, {"press 3,2 b0"}, {'a'}},    // a key after it in the same read
      {"x\033[<0;2;3M"sv, {"press 3,2 b0"}, {'x'}},
      {"\033[<0;2M"sv, {}, {}},                        // two numbers: no report, no key
      // Sequences of no key are reported for the status row; answers to the
      // program's questions are not.
      {"\033[99~"sv, {"unknown \033[99~"}, {}},
      {"\033[1;2;3;4X"sv, {"unknown \033[1;2;3;4X"}, {}},
      {"\033[?1u"sv, {}, {}},
      {"\033OP"sv, {}, {0, 59}},                       // a known key reports nothing
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    std::vector<uint8_t> keys = d.feed(c.bytes);
    std::vector<uint8_t> rest = d.flush();
    keys.insert(keys.end(), rest.begin(), rest.end());
    std::vector<std::string> events;
    for (const pc::InputEvent& e : d.takeEvents()) events.push_back(describe(e));
    EXPECT_EQ(events, c.events) << c.bytes.substr(1);
    EXPECT_EQ(keys, c.keys) << c.bytes.substr(1);
  }
}

TEST(MouseReportTest, ReportsSplitAcrossReadsWaitForTheirRest) {
  KeyDecoder d;
  EXPECT_TRUE(d.feed("\033[<0;1").empty());
  EXPECT_TRUE(d.feed("2;5").empty());
  EXPECT_TRUE(d.feed("M\033[M ").empty());
  EXPECT_TRUE(d.pending());
  EXPECT_TRUE(d.feed("+%").empty());
  EXPECT_FALSE(d.pending());
  std::vector<pc::InputEvent> events = d.takeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(describe(events[0]), "press 5,12 b0");
  EXPECT_EQ(describe(events[1]), "press 5,11 b0");
}

TEST(MouseReportTest, TerminalWhoseF1IsCsiMKeepsIt) {
  terminal::KeyboardSetup setup;
  setup.strings = {{"\033[M", terminal::extended(59)}};
  KeyDecoder d(setup);
  EXPECT_EQ(d.feed("\033[M"), (std::vector<uint8_t>{0, 59}));
  EXPECT_TRUE(d.takeEvents().empty());
}

TEST(MouseReportTest, SecondPressOnTheSameCellSoonAfterIsADoubleClick) {
  auto press = [](int row, int col, int button = 0) {
    pc::InputEvent e;
    e.row = row;
    e.col = col;
    e.button = button;
    return e;
  };
  struct Step {
    pc::InputEvent event;
    long long ms;
    int clicks;
  };
  const Step steps[] = {
      {press(5, 10), 1000, 1},
      {press(5, 10), 1200, 2},
      {press(5, 10), 1300, 1},     // a third press starts afresh
      {press(5, 10), 1800, 1},     // too late
      {press(5, 11), 1900, 1},     // another cell
      {press(5, 11, 2), 2000, 1},  // another button
      {press(5, 11, 2), 2400, 2},  // just in time
  };
  terminal::ClickCounter counter;
  for (const Step& s : steps) {
    pc::InputEvent e = s.event;
    counter.count(e, s.ms);
    EXPECT_EQ(e.clicks, s.clicks) << "at " << s.ms;
  }
}
