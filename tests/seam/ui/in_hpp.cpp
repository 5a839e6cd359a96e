// fails: a layer above, included by a .hpp
#include "in_hpp.hpp"
