/*
 * Gives the emulated PC a monitor that shows nothing and a keyboard that sends nothing; on a
 * non-zero exit status, the text left in video memory goes to standard error.
 */
#include "platform/printout/printout.h"

#include <cstdio>
#include <string>

#include "platform/pc/backend.h"
#include "platform/pc/pc.h"

namespace printout {

namespace {

class PrintOutBackend : public pc::Backend {
 public:
  void present() override {}
  bool waitInput(int timeout_ms) override {
    if (timeout_ms < 0) pc::exitProgram(1);  // no key will ever come
    return false;
  }
  void tone(int, int) override {}
  void sleep(int) override {}
  int fontRows() override { return 25; }
  bool monochrome() override { return true; }
  void beginChild() override {}
  void endChild() override {}
  void shutdown(int status) override {  // nothing is shown, so nothing to present
    if (status == 0) return;
    const pc::Machine& m = pc::machine();
    for (int row = 1; row <= m.rows; ++row) {
      std::string text;
      for (int col = 1; col <= pc::kColumns; ++col) text += static_cast<char>(m.video[pc::cellOffset(row, col)]);
      // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
      // erased and the row is skipped.
      text.erase(text.find_last_not_of(' ') + 1);
      if (!text.empty()) std::fprintf(stderr, "mo-cfg: %s\n", text.c_str());
    }
  }
};

}  // namespace

void attach() {
  // Static, since the machine keeps this pointer after attach() returns.
  static PrintOutBackend backend;
  pc::reset(&backend);
}

}  // namespace printout
