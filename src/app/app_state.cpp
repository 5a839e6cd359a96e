/*
 * Defines the state record and the global references that alias its fields.
 */
#include "app/app_state.h"

#include "app/key_editor.h"
#include "app/start.h"

AppState appState;

std::array<KeyBinding, kKeyTableRows>& KeyTable = appState.KeyTable;
KeyCode (&FunctionKeyCodes)[kEditorFunctions] = appState.FunctionKeyCodes;
int16_t& TaggedKey = appState.TaggedKey;
KeyEditorState& keyEditor = appState.keyEditor;
std::string& StartNotice = appState.StartNotice;

// Assigns in place, so the references above stay bound.
void resetAppState() { appState = AppState{}; }
