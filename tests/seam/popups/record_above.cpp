// fails: the state record of a layer above, declared by hand
struct AppState;
extern AppState appState;
AppState* probe() { return &appState; }
