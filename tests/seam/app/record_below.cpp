// fails: the state record of a layer below, which only that layer touches
#include "ui/ui_state.h"
int probe() { return ui_state.window_count; }
