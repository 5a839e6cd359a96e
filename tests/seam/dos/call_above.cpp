// fails: a function of a layer above, declared by hand
void set_text_cursor(int row, int col);
void probe() { set_text_cursor(0, 0); }
