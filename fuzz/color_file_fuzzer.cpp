// MO.CFG reader: the input is the file. Saving what was loaded and loading
// it again must give the same record, and the colour screen must show it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "colors/color_screen.h"
#include "colors/color_settings.h"
#include "fuzz_support.h"
#include "ui/window.h"

namespace {

// The record has no padding, so comparing its bytes compares its fields.
static_assert(std::has_unique_object_representations_v<ColorSettingsRecord>);

bool sameSettings(const ColorSettingsRecord& a, const ColorSettingsRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Colour screen keys: step the selection and the colour, a scheme, then leave.
constexpr int kScreenKeys[] = {1231, 1228, 1228, 1226, 1223, 1223, 'D', 1230, 1228, 27};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::enterScratchDir();
  fuzz::clearScratchDir();
  headless::HeadlessBackend& pc = fuzz::freshProgram();
  fuzz::writeFile("MO.CFG", {reinterpret_cast<const char*>(data), size});

  FUZZ_CHECK(fuzz::runGuarded(loadColorSettings) == fuzz::Ending::Returned);
  FUZZ_CHECK(!ColorSettingsPath.empty());
  ColorSettingsRecord loaded = ColorSettings;

  FUZZ_CHECK(fuzz::runGuarded([] { FUZZ_CHECK(saveColorSettings() == 0); }) == fuzz::Ending::Returned);
  resetColorSettings();
  FUZZ_CHECK(fuzz::runGuarded(loadColorSettings) == fuzz::Ending::Returned);
  FUZZ_CHECK(sameSettings(ColorSettings, loaded));

  // The screen loads the file itself and draws every value as read, in
  // range or not.
  for (int key : kScreenKeys) pc.key(key);
  fuzz::Ending ending = fuzz::runGuarded(runColorScreen);
  FUZZ_CHECK(ending != fuzz::Ending::Exited);
  if (ending == fuzz::Ending::Returned) FUZZ_CHECK(window_count == 0);
  return 0;
}
