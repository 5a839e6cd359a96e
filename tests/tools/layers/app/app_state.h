// The app/ record: only app/ names it.
struct AppState {};
extern AppState appState;
