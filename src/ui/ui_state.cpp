/*
 * Defines the shared interface record and resets it by assignment.
 */
#include "ui/ui_state.h"

UiState ui_state;

void reset_ui_state() { ui_state = UiState{}; }
