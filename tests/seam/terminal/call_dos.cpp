// fails: a function of the DOS layer, declared by hand
#include <string>
namespace dos { std::string errorText(int err); }
std::string probe() { return dos::errorText(0); }
