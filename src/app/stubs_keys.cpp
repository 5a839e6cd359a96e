// Placeholder until the key-binding editor is built.
#include "app/key_editor.h"

int16_t TaggedKey = -1;
void runKeyBindingEditor() {}
