// The DOS shell on ALT-S and the program launcher.
#pragma once

void onShellHotKey();
