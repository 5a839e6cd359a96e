/*
 * Merges the settings line by line against the values last read, and turns line numbers into
 * labels for messages.
 */
#include "colors/settings_merge.h"

#include "colors/color_screen.h"

SettingsMerge mergeSettingsLines(const SettingsLines& base, const SettingsLines& mine, const SettingsLines& theirs) {
  SettingsMerge m;
  for (int i = 0; i < kSettingsLines; ++i) {
    const bool ours = mine[i] != base[i], other = theirs[i] != base[i];
    // With base 7 and theirs 4, mine 7 gives 4 and lists the line in fromTheirs; mine 2 gives 2
    // and a conflict; mine 4 gives 4 and enters neither list.
    m.merged[i] = ours ? mine[i] : theirs[i];
    if (other && !ours) m.fromTheirs.push_back(i + 1);
    if (ours && other && mine[i] != theirs[i]) m.conflicts.push_back(i + 1);
  }
  return m;
}

std::string settingsLineLabel(int line) {
  ColorField field = settingsLineField(line);
  for (const ColorItem& item : ColorItems)
    if (field && item.field == field) return item.label;
  const char* name = settingsLineName(line);
  return name ? name : "";
}

std::vector<std::string> settingsLineLabels(const std::vector<int>& lines) {
  std::vector<std::string> labels;
  for (int line : lines) labels.push_back(settingsLineLabel(line));
  return labels;
}
