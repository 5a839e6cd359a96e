// The runtime library's far heap: arrays that the program may fail to get.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "platform/dos/faults.h"

namespace dos {

// Makes `array` `count` value-initialised T; false, `array` left empty, when
// memory runs out (or an Op::Memory fault is injected).
template <typename T>
bool farAlloc(std::vector<T>& array, std::size_t count) {
  array.clear();
  if (takeFault(Op::Memory) != 0) return false;
  try {
    array.resize(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace dos
