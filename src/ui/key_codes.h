// Named KeyCodes of the keys the program's own screens, pop-ups and hot keys
// read (an extended key is pc::kExtendedKeyBase + its scan code).
#pragma once

#include "ui/keyboard.h"

inline constexpr KeyCode kKeyTab = 9;
inline constexpr KeyCode kKeyEnter = 13;
inline constexpr KeyCode kKeyEsc = 27;
inline constexpr KeyCode kKeySpace = 32;
inline constexpr KeyCode kKeyAltS = 1182;
inline constexpr KeyCode kKeyAltX = 1196;
inline constexpr KeyCode kKeyAltM = 1201;
inline constexpr KeyCode kKeyF1 = 1210;
inline constexpr KeyCode kKeyF2 = 1211;
inline constexpr KeyCode kKeyF3 = 1212;
inline constexpr KeyCode kKeyHome = 1222;
inline constexpr KeyCode kKeyUp = 1223;
inline constexpr KeyCode kKeyPgUp = 1224;
inline constexpr KeyCode kKeyLeft = 1226;
inline constexpr KeyCode kKeyRight = 1228;
inline constexpr KeyCode kKeyEnd = 1230;
inline constexpr KeyCode kKeyDown = 1231;
inline constexpr KeyCode kKeyPgDn = 1232;
