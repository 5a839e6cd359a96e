/*
 * Holds at most one pending fault per kind of operation, which takeFault counts down: with `after`
 * 1 and `count` 2, four calls give 0, err, err, 0.
 */
#include "platform/dos/faults.h"

#include <map>
#include <utility>

#include "platform/dos/dos_state.h"

namespace dos {

namespace {

std::map<Op, Fault>& faults = dosState.faults;

}  // namespace

void injectFault(Op op, int err, int count, int after) { faults[op] = {err, count, after}; }

int takeFault(Op op) {
  auto it = faults.find(op);
  if (it == faults.end() || it->second.count <= 0) return 0;
  Fault& f = it->second;
  if (f.after > 0) {
    --f.after;
    return 0;
  }
  // Copied first, because the erase below leaves `f` dangling.
  int err = f.err;
  if (--f.count == 0) faults.erase(it);
  return err;
}

void clearFaults() { faults.clear(); }

}  // namespace dos
