/*
 * Defines the program core's shared state, which a reset overwrites in place.
 */
#include "app/app_state.h"

AppState appState;

void resetAppState() { appState = AppState{}; }
