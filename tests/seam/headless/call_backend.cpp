// fails: a function of another backend, declared by hand
namespace terminal { bool utf8Locale(); }
bool probe() { return terminal::utf8Locale(); }
