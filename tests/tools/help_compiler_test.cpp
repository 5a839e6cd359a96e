// The help compiler: its files read back by the program's own loader and
// viewer, and its messages for bad sources.
#include "help_compiler.h"

#include <cstring>
#include <string>
#include <vector>

#include "popups/help_test_support.h"
#include "ui/key_codes.h"
#include "ui/screen.h"
#include "ui/window.h"
#include "ui/ui_state.h"
#include "popups/popups_state.h"

namespace {

using headless::attrAt;
using headless::rowText;

// Text lines of this page land at rows 7 to 10 of its window, since the text area starts two rows
// below the top at 5. It has four items, two of which lead to the same page, plus a second keyword
// and column order.
const char* kIndexSource = R"(# the index
topic   1 index
keyword Start
window  10 5 70 20
colors  15 1
frame   single
title   Index
step    2
order   columns

text
!Centred {Middle|second} item
plain
  {Top|help}   {Right top|second}
  {Bottom|exit}
)";

// With no colors, frame or step line, this page takes the defaults. The box characters take
// several bytes in UTF-8 but one in code page 437, and "{{braces}" must come out as "{braces}"
// without being taken for an item.
const char* kHelpSource = R"(topic 2 help
window 3 2 78 23
title Help ─ on help
text
Text with a box ─┐ and {{braces}.
{Back|index}  {Next|next}  {Previous|previous}
)";

// Topic number 7 leaves a gap after 2, so the index has to carry the source's number and not the
// page's position.
const char* kSecondSource = R"(topic 7 second
window 20 3 60 12
frame double
title Second
text
only text
)";

// Each test passes sources as strings to the compiler. Good ones go on to the loader and viewer,
// bad ones stop at their messages.
class HelpCompilerTest : public HelpTest {
 protected:
  // Compiles the sources, writes t.hlp, t.idx, t.kwd and loads the index.
  helpc::Output compileAndLoad(const std::vector<helpc::Source>& sources) {
    // The name given to the compiler goes into the index's second line, so it must be the name the
    // pages are written under. The checks are EXPECT because ASSERT needs a function that returns
    // void; a failed compile is therefore recorded and the helper runs on.
    helpc::Output out;
    std::vector<std::string> errors;
    EXPECT_TRUE(helpc::compile(sources, "t.hlp", out, errors)) << testing::PrintToString(errors);
    writeFile("t.hlp", out.pages);
    writeFile("t.idx", out.index);
    writeFile("t.kwd", out.keywords);
    EXPECT_EQ(loadTestHelp(), 0);
    return out;
  }
  // The bad source is compiled with a valid second page that holds topic number 2 and the name
  // "two". That lets a case clash with another page, in which event the message names two.help and
  // not bad.help.
  static std::vector<std::string> errorsOf(const std::string& source) {
    helpc::Output out;
    std::vector<std::string> errors;
    EXPECT_FALSE(helpc::compile({{"bad.help", source}, {"two.help", "topic 2 two\nwindow 1 1 30 10\ntitle T\ntext\nx\n"}},
                                "t.hlp", out, errors));
    return errors;
  }
};

TEST_F(HelpCompilerTest, FilesReadBackThroughTheLoader) {
  helpc::Output out = compileAndLoad({{"index.help", kIndexSource}, {"help.help", kHelpSource},
                                      {"second.help", kSecondSource}});
  // Stops here on a wrong count, because the loop below indexes three entries.
  ASSERT_EQ(std::ssize(popupsState.HelpIndex), 3);
  const char* names[] = {"index", "help", "second"};
  const double numbers[] = {1, 2, 7};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Each entry is three lines after the three of the header: name, topic, offset.
    std::size_t at = 0;
    // Entry i begins after 3 + 3 * i line ends: "second", with i = 2, is found after nine of them.
    for (int line = 0; line < 3 + 3 * i; ++line) at = out.index.find("\r\n", at) + 2;
    EXPECT_EQ(out.index.compare(at, std::strlen(names[i]) + 2, std::string(names[i]) + "\r\n"), 0);
    EXPECT_EQ(popupsState.HelpIndex[i].topicNumber, numbers[i]);
    auto offset = static_cast<std::size_t>(popupsState.HelpIndex[i].pageOffset);
    // The offset must lie inside the pages before compare uses it, since a position past the end
    // makes compare throw.
    ASSERT_LT(offset, out.pages.size());
    EXPECT_TRUE(offset == 0 || out.pages.compare(offset - 2, 2, "\r\n") == 0) << "a page starts a line";
  }
  // The 15 and 1 are the default colours, as this source sets none, and the last 2 stands for its
  // double frame. The nine bytes compared are the header and its CR LF.
  EXPECT_EQ(out.pages.substr(static_cast<std::size_t>(popupsState.HelpIndex[2].pageOffset), 9),
            header(20, 3, 60, 12, 15, 1, 2) + "\r\n");
  // Keywords and topic numbers alternate by line. The topic name comes first, then its further
  // keywords, so "index" and "Start" both give 1.
  EXPECT_EQ(out.keywords, dosLines({"index", "1", "Start", "1", "help", "2", "second", "7"}));
  for (const std::string* file : {&out.pages, &out.index, &out.keywords}) {
    std::size_t start = 0;
    // `start` is the first byte of the current line and `at` its LF, so at - 1 - start is the
    // length without CR LF. ASSERT_GT keeps at - 1 from falling before the line. After the last LF
    // `start` equals the file size only if nothing follows it.
    for (std::size_t at = file->find('\n'); at != std::string::npos; start = at + 1, at = file->find('\n', start)) {
      ASSERT_GT(at, start);
      EXPECT_EQ((*file)[at - 1], '\r') << "CR LF line ends";
      EXPECT_LE(at - 1 - start, 79u) << "line fits the reader";
    }
    EXPECT_EQ(start, file->size()) << "the last line is ended";
  }
}

// The page as the viewer shows it: items lie on their words, in column
// order with the step given.
TEST_F(HelpCompilerTest, ItemsLieOnTheirWordsInTheirOrder) {
  compileAndLoad({{"index.help", kIndexSource}, {"help.help", kHelpSource}, {"second.help", kSecondSource}});
  // Text area columns 14 to 67, rows 7 to 19; "Centred Middle item" (19
  // characters) starts at column 13 + (53 - 19) / 2 = 30.
  std::vector<std::string> rows;
  // The page asks for colors 15 1, which would show as 0x1F. The 0x4F expected below is the
  // program's own help colours, which win unless both are 0.
  std::vector<uint8_t> attrs;
  // Keys and snapshot are queued before showHelp runs. The snapshot stands ahead of Esc, so it
  // sees the page while it is still open.
  pc().then([&] {
    rows = {rowText(7, 14, 67), rowText(8, 14, 20), rowText(9, 14, 40), rowText(10, 14, 25)};
    attrs = {attrAt(7, 38), attrAt(7, 43), attrAt(7, 44), attrAt(9, 16), attrAt(9, 23), attrAt(10, 16)};
  });
  pc().key(kKeyEsc);
  EXPECT_EQ(showHelp("Start"), 0);
  EXPECT_EQ(rows[0], std::string(16, ' ') + "Centred Middle item" + std::string(19, ' '));
  EXPECT_EQ(rows[1], "plain  ");
  EXPECT_EQ(rows[2], "  Top   Right top          ");
  EXPECT_EQ(rows[3], "  Bottom    ");
  // "Middle" is an item in yellow, the word after it page text; "Top" is
  // selected, the other two items yellow on white-on-red.
  EXPECT_EQ(attrs, (std::vector<uint8_t>{0x4E, 0x4E, 0x4F, 0x07, 0x4E, 0x4E}));

  // Columns order: Top, Bottom (column 3), Middle (column 17), Right top;
  // Bottom leads to "exit" and closes help.
  for (auto [downs, title] : {std::pair{0, "Help ─ on help"}, {1, ""}, {2, "Second"}, {3, "Second"}}) {
    SCOPED_TRACE(downs);
    for (int i = 0; i < downs; ++i) pc().key(kKeyDown);
    pc().key(kKeyEnter);
    std::string seen;
    // An empty title marks the item that leads to "exit". Help closes by itself there, so no Esc
    // is queued; one left over would close the next round's page at once.
    if (*title) {
      pc().then([&] { seen = captionOnScreen(); });
      pc().key(kKeyEsc);
    }
    EXPECT_EQ(showHelp("index"), 0);
    EXPECT_EQ(seen, title);
    // Whether left by Esc or by "exit", help must have closed its windows.
    EXPECT_EQ(ui_state.window_count, 0);
  }
}

TEST_F(HelpCompilerTest, BadSourcesAreReportedByFileAndLine) {
  struct Case {
    std::string source;
    std::string message;
  };
  const std::string head = "topic 1 index\nwindow 10 5 70 20\ntitle T\n";
  const Case cases[] = {
      {"topic 1 index\nwindow 10 5 90 20\ntitle T\ntext\nx\n", "bad.help:2: the window must lie on the 80 x 25 screen"},
      {"topic 1 index\nwindow 10 5 20 20\ntitle T\ntext\nx\n",
       "bad.help:2: the window must be at least 20 columns wide and 5 rows high"},
      {head + "text\n" + std::string(55, 'x') + "\n", "bad.help:5: line is 55 characters wide; the text area holds 54"},
      {head + "text\n" + std::string(13, '\n') + "last\n",
       "bad.help:17: the text does not fit: it takes 14 rows, the window shows 12 (a line as wide as the text area takes two)"},
      {head + "text\n{A very long item text indeed!|index}\n",
       "bad.help:5: item text \"A very long item text indeed!\" is longer than 24 characters"},
      {head + "text\n{Where|nowhere}\n", "bad.help:5: item target \"nowhere\" is no topic name (nor exit, next, previous)"},
      {head + "text\n{broken\n", "bad.help:5: an item is written {text|target}"},
      {head + "text\n*starred\n", "bad.help:5: a text line may not begin with \"*\", \"/\" or \"~\" (they end a page)"},
      {head + "text\ntab\there\n", "bad.help:5: a tab in the text; use blanks"},
      {head + "text\nan arrow →\n", "bad.help:5: this character cannot stand in a help file (its byte ends a line or the file)"},
      {head + "text\nsnow ❄\n", "bad.help:5: character U+2744 has no code page 437 glyph"},
      {head + "step 3\ntext\n{a|index} {b|index}\n", "bad.help:4: step is larger than the page's 2 items"},
      {head + "colour 1 2\ntext\nx\n", "bad.help:4: unknown setting \"colour\""},
      {"topic 2 index\nwindow 10 5 70 20\ntitle T\ntext\nx\n", "two.help:1: topic number 2 is used by another page"},
      {"window 10 5 70 20\ntitle T\ntext\nx\n", "bad.help:4: no \"topic\" setting"},
      {"topic 1 index\ntitle T\ntext\nx\n", "bad.help:4: no valid \"window\" setting"},
      {"topic 1 index\nwindow 10 5 70 20\ntitle " + std::string(60, 't') + "\ntext\nx\n",
       "bad.help:3: title is longer than the frame holds (52)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> errors = errorsOf(c.source);
    // Looks for the exact message among those returned, so a source may raise others beside it.
    EXPECT_NE(std::find(errors.begin(), errors.end(), c.message), errors.end()) << testing::PrintToString(errors);
  }
}

}  // namespace
