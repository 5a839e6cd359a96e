// MO.KEY reader: the input is a count byte n, n % 65 DOS key bytes and
// then the file. After the load the list of bindings must end within
// FunctionKeyCodes and the hot keys must follow it; saving and loading
// again must give the same bindings; the key-binding editor must then take
// the input's keys, typed one by one, and after them show, list, move and
// save the bindings, and never end the program.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "app/key_bindings.h"
#include "app/app_state.h"
#include "app/key_catalogue.h"
#include "app/key_editor.h"
#include "fuzz_support.h"
#include "text_model.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/window.h"
#include "ui/ui_state.h"

namespace {

using Bindings = std::array<KeyCode, kEditorFunctions>;

Bindings functionKeys() {
  Bindings b;
  std::copy(std::begin(appState.FunctionKeyCodes), std::end(appState.FunctionKeyCodes), b.begin());
  return b;
}

// The invariants of a loaded list: a zero within the table, and hot-key
// slots 0..2 holding the keys of "DOS shell", "Display system info." and
// "Online Help".
void checkLoaded() {
  FUZZ_CHECK(std::find(std::begin(appState.FunctionKeyCodes), std::end(appState.FunctionKeyCodes), 0) !=
             std::end(appState.FunctionKeyCodes));
  FUZZ_CHECK(ui_state.HotKeyTable.codes[0] == appState.FunctionKeyCodes[52]);
  FUZZ_CHECK(ui_state.HotKeyTable.codes[1] == appState.FunctionKeyCodes[57]);
  FUZZ_CHECK(ui_state.HotKeyTable.codes[2] == appState.FunctionKeyCodes[69]);
}

// The bindings the file gives: a record of a number line and a name line per
// function, read while the file has not reported its end, up to a 0 or the
// 72nd record; every entry after that 0.
Bindings modelBindings(std::string_view file) {
  Bindings b{};
  fuzz::TextModel text(file);
  for (int i = 0; i < kBindableFunctions && !text.eof(); ++i) {
    KeyCode code = fuzz::modelNumber(text.readLine());
    text.readLine();
    b[i] = code;
    if (code == 0) break;
  }
  return b;
}

// Editor keys: the list window and out of it, tag, step down, move, save,
// then leave.
constexpr int kEditorKeys[] = {kKeyTab,   kKeyEsc,   kKeySpace, kKeyDown, kKeyEnter, kKeyRight,
                               kKeySpace, kKeyUp,    kKeyEnter, kKeyF2,   kKeyEsc};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::size_t keyCount = std::min<std::size_t>(data[0] % 65, size - 1);
  const uint8_t* typed = data + 1;
  data += 1 + keyCount;
  size -= 1 + keyCount;
  fuzz::enterScratchDir();
  fuzz::clearScratchDir();
  headless::HeadlessBackend& pc = fuzz::freshProgram();
  fuzz::writeFile("MO.KEY", {reinterpret_cast<const char*>(data), size});

  FUZZ_CHECK(fuzz::runGuarded(loadKeyBindings) == fuzz::Ending::Returned);
  checkLoaded();
  Bindings loaded = functionKeys();
  FUZZ_CHECK(loaded == modelBindings({reinterpret_cast<const char*>(data), size}));
  KeyCode hotKeys[3] = {hot_key_code(0), hot_key_code(1), hot_key_code(2)};

  FUZZ_CHECK(fuzz::runGuarded([] { FUZZ_CHECK(saveKeyBindings().saved()); }) == fuzz::Ending::Returned);
  resetAppState();
  reset_hot_keys();
  FUZZ_CHECK(fuzz::runGuarded(loadKeyBindings) == fuzz::Ending::Returned);
  FUZZ_CHECK(functionKeys() == loaded);
  FUZZ_CHECK(std::equal(hotKeys, hotKeys + 3, ui_state.HotKeyTable.codes));

  // The hot-key slots hold the file's codes but no handlers here, so every
  // scripted key reaches the editor.
  for (std::size_t i = 0; i < keyCount; ++i) pc.keys({typed[i]});
  for (int key : kEditorKeys) pc.key(key);
  fuzz::Ending ending = fuzz::runGuarded(runKeyBindingEditor);
  FUZZ_CHECK(ending != fuzz::Ending::Exited);
  if (ending == fuzz::Ending::Returned) FUZZ_CHECK(ui_state.window_count == 0);
  return 0;
}
