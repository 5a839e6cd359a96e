/*
 * Keeps one pending fault per kind of operation; injecting another of that kind replaces it.
 */
#include "platform/dos_faults.h"

#include <map>
#include <utility>

namespace dos {

namespace {
std::map<Op, std::pair<int, int>> faults;  // op -> (errno, count)
}  // namespace

void injectFault(Op op, int err, int count) { faults[op] = {err, count}; }

int takeFault(Op op) {
  auto it = faults.find(op);
  if (it == faults.end() || it->second.second <= 0) return 0;
  int err = it->second.first;
  // With a count of 2, two calls return err and the third 0.
  if (--it->second.second == 0) faults.erase(it);
  return err;
}

void clearFaults() { faults.clear(); }

}  // namespace dos
