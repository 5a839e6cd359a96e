// The ui/ record: only ui/ names it.
struct UiState {};
extern UiState ui_state;
