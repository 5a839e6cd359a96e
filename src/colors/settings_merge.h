// Merging two runs' changes to MO.CFG item by item: this run's changes (what
// differs from what it read) made on what the file holds now, where another
// program saved it meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "colors/settings_file.h"

// The values of MO.CFG's lines, line 1 first.
using SettingsLines = std::array<int16_t, kSettingsLines>;

struct SettingsMerge {
  SettingsLines merged{};        // a conflict with this run's value until answered
  std::vector<int> fromTheirs;   // lines (1..32) the other side changed, kept
  std::vector<int> conflicts;    // lines both changed to different values
};

// Each line from the side that changed it; both alike, either; both to
// different values, a conflict.
SettingsMerge mergeSettingsLines(const SettingsLines& base, const SettingsLines& mine, const SettingsLines& theirs);

// What a message calls line `line`: the colour screen's label of its colour
// ("Help - Foreground"), else its field's name.
std::string settingsLineLabel(int line);

// The labels of `lines`, for a message.
std::vector<std::string> settingsLineLabels(const std::vector<int>& lines);
