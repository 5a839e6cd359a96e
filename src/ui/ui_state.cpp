#include "ui/ui_state.h"

#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "ui/window.h"

void reset_ui_state() {
  reset_window_stack();
  reset_screen_state();
  reset_hot_keys();
  reset_video_state();
}
