#include "app/app_state.h"

#include "app/key_catalogue.h"
#include "app/key_editor.h"
#include "common/config_file.h"
#include "common/help_topic.h"

void resetAppState() {
  resetKeyCatalogue();
  TaggedKey = -1;
  resetConfigFiles();
  CurrentHelpTopic = "index";
}
