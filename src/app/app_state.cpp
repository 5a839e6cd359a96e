#include "app/app_state.h"

#include "app/key_catalogue.h"
#include "app/key_editor.h"
#include "app/key_moves.h"
#include "app/start.h"

void resetAppState() {
  resetKeyCatalogue();
  TaggedKey = -1;
  keyEditor = {};
  StartNotice.clear();
}
