// How the tests print a save's result when an expectation on it fails.
#pragma once

#include <ostream>

#include "platform/dos/files.h"

namespace dos {

inline void PrintTo(const SaveResult& r, std::ostream* out) {
  const char* kinds[] = {"Saved", "RewriteInPlace", "Failed", "NotRegularFile", "NoJournal", "NoHome"};
  *out << kinds[static_cast<int>(r.kind)];
  if (r.error != 0) *out << " (" << errorText(r.error) << ")";
  if (!r.where.empty()) *out << " in " << r.where;
  if (!r.holder.empty()) *out << ", held by " << r.holder;
}

}  // namespace dos
