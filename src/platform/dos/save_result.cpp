#include "platform/dos/save_result.h"

#include <locale.h>
#include <string.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dos {

std::string errorText(int err) {
  // The system's text in English, as every other text on the screen.
  static locale_t plain = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return plain ? strerror_l(err, plain) : std::strerror(err);
}

std::string describe(const SaveResult& r, bool brief) {
  switch (r.kind) {
    case SaveResult::Kind::Saved: return "saved";
    case SaveResult::Kind::RewriteInPlace: return "cannot be replaced";
    case SaveResult::Kind::Failed: return errorText(r.error);
    case SaveResult::Kind::NotRegularFile: return "Not a regular file";
    case SaveResult::Kind::NoJournal: return journalProblem(r.error, brief ? std::string() : r.where);
  }
  return "";
}

std::string journalProblem(int err, const std::string& dir) {
  if (dir.empty()) {
    if (err == ENOSPC || err == EDQUOT) return "no room for its rollback journal";
    if (err == EPERM || err == EACCES || err == ELOOP || err == ENOTDIR)
      return "no private place for its rollback journal";
    if (err == ENOENT) return "no state directory for its rollback journal";
    return "cannot write its rollback journal (" + errorText(err) + ")";
  }
  std::string where = dir;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/' && home[1] &&
                                               where.compare(0, std::strlen(home), home) == 0 &&
                                               where[std::strlen(home)] == '/')
    where = "~" + where.substr(std::strlen(home));
  if (err == ENOSPC || err == EDQUOT) return "no room for its rollback journal in " + where;
  if (err == EPERM || err == EACCES || err == ELOOP || err == ENOTDIR)
    return "no private place for its rollback journal: " + where;
  return "cannot write its rollback journal in " + where + " (" + errorText(err) + ")";
}

}  // namespace dos
