// fails: a function of a layer above, declared by hand
void loadKeyBindings();
void probe() { loadKeyBindings(); }
