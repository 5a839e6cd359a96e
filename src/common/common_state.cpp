#include "common/common_state.h"

#include "common/config_file.h"
#include "common/error_box.h"
#include "common/help_topic.h"

void resetCommonState() {
  resetConfigFiles();
  CurrentHelpTopic = "index";
  messageSink = nullptr;
}
