#include "app/app_state.h"

#include "app/key_editor.h"

AppState appState;

std::array<KeyBinding, kKeyTableRows>& KeyTable = appState.KeyTable;
KeyCode (&FunctionKeyCodes)[kEditorFunctions] = appState.FunctionKeyCodes;
int16_t& TaggedKey = appState.TaggedKey;
KeyEditorState& keyEditor = appState.keyEditor;

void resetAppState() { appState = AppState{}; }
