// MO.CFG reader: the input is a count byte n, n % 65 DOS key bytes and
// then the file. Saving what was loaded and loading it again must give the
// same record, and the colour screen must show it, take the input's keys,
// typed one by one, and the leaving keys after them, and never end the
// program.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "colors/color_screen.h"
#include "colors/color_settings.h"
#include "colors/colors_state.h"
#include "colors/settings_file.h"
#include "fuzz_support.h"
#include "text_model.h"
#include "ui/key_codes.h"
#include "ui/window.h"
#include "ui/ui_state.h"

namespace {

// The record has no padding, so comparing its bytes compares its fields.
static_assert(std::has_unique_object_representations_v<ColorSettingsRecord>);

bool sameSettings(const ColorSettingsRecord& a, const ColorSettingsRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The 32 numbers the file gives, one a line, 0 for every line it lacks.
std::vector<int16_t> modelNumbers(std::string_view file) {
  fuzz::TextModel text(file);
  std::vector<int16_t> numbers;
  for (int line = 0; line < 32; ++line) numbers.push_back(fuzz::modelNumber(text.readLine()));
  return numbers;
}

// The record's 32 values in file order, the editorLongs cells as loaded.
std::vector<int32_t> recordValues(const ColorSettingsRecord& r) {
  std::vector<int32_t> v = {r.swapOnRun, r.editorWord};
  v.insert(v.end(), std::begin(r.editorLongs), std::end(r.editorLongs));
  for (int16_t x : {r.statusBarFg, r.statusBarBg, r.statusBarHighlight, r.activeBorderFg,
                    r.activeBorderBg, r.inactiveBorderFg, r.inactiveBorderBg, r.normalTextFg,
                    r.activeLineFg, r.blockFg, r.blockBg, r.endOfFileFg, r.popupBorderFg,
                    r.popupBg, r.popupBoxFg, r.popupBoxBg, r.popupHighlightFg, r.highlightBarFg,
                    r.highlightBarBg, r.boxBorderFg, r.helpFg, r.helpBg, r.activeLineBg,
                    r.finalWord})
    v.push_back(x);
  return v;
}

// Colour screen keys: step the selection and the colour, a scheme, then leave.
constexpr int kScreenKeys[] = {kKeyDown, kKeyRight, kKeyRight, kKeyLeft, kKeyUp,
                               kKeyUp,   'D',       kKeyEnd,   kKeyRight, kKeyEsc};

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
  fuzz::writeFile("MO.CFG", {reinterpret_cast<const char*>(data), size});

  FUZZ_CHECK(fuzz::runGuarded(loadColorSettings) == fuzz::Ending::Returned);
  FUZZ_CHECK(!colorsState.ColorSettingsPath.empty());
  ColorSettingsRecord loaded = colorsState.ColorSettings;
  std::vector<int16_t> expected = modelNumbers({reinterpret_cast<const char*>(data), size});
  FUZZ_CHECK(recordValues(loaded) == std::vector<int32_t>(expected.begin(), expected.end()));

  FUZZ_CHECK(fuzz::runGuarded([] { FUZZ_CHECK(saveColorSettings().saved()); }) == fuzz::Ending::Returned);
  resetColorsState();
  FUZZ_CHECK(fuzz::runGuarded(loadColorSettings) == fuzz::Ending::Returned);
  FUZZ_CHECK(sameSettings(colorsState.ColorSettings, loaded));

  // The screen loads the file itself and draws every value as read, in
  // range or not.
  for (std::size_t i = 0; i < keyCount; ++i) pc.keys({typed[i]});
  for (int key : kScreenKeys) pc.key(key);
  fuzz::Ending ending = fuzz::runGuarded(runColorScreen);
  FUZZ_CHECK(ending != fuzz::Ending::Exited);
  if (ending == fuzz::Ending::Returned) FUZZ_CHECK(ui_state.window_count == 0);
  return 0;
}
