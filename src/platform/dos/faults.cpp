/*
 * Keeps at most one pending fault per kind of operation in dosState, which takeFault counts down.
 */
#include "platform/dos/faults.h"

#include <map>
#include <utility>

#include "platform/dos/dos_state.h"

namespace dos {

void injectFault(Op op, int err, int count, int after) { dosState.faults[op] = {err, count, after}; }

int takeFault(Op op) {
  auto it = dosState.faults.find(op);
  if (it == dosState.faults.end() || it->second.count <= 0) return 0;
  Fault& f = it->second;
  // With after 2 and count 1, two calls give 0 and the third gives err.
  if (f.after > 0) {
    --f.after;
    return 0;
  }
  int err = f.err;
  if (--f.count == 0) dosState.faults.erase(it);
  return err;
}

void clearFaults() { dosState.faults.clear(); }

}  // namespace dos
