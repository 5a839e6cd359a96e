// The live system-information window on ALT-M.
#pragma once

void onSystemInfoHotKey();
