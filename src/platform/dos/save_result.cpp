/*
 * Turns the outcome of a save into the English words shown to the user. describe picks the phrase
 * by the result's kind, handing failed calls to errorText and journal troubles to journalProblem.
 * The latter names the directory with the user's home folded to a tilde.
 */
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
  // When the C locale could not be made, strerror answers in the program's own locale.
  return plain ? strerror_l(err, plain) : std::strerror(err);
}

std::string describe(const SaveResult& r, bool brief) {
  switch (r.kind) {
    case SaveResult::Kind::Saved: return "saved";
    case SaveResult::Kind::RewriteInPlace: return "cannot be replaced";
    case SaveResult::Kind::Failed: return errorText(r.error);
    case SaveResult::Kind::NotRegularFile: return "Not a regular file";
    // An empty directory makes journalProblem leave the place out, which is all that brief asks.
    case SaveResult::Kind::NoJournal: return journalProblem(r.error, brief ? std::string() : r.where, r.holder);
    case SaveResult::Kind::NoHome:
      return brief ? "no home for its rollback journal" : "no home for its rollback journal: " + r.where + " does not exist";
  }
  return "";
}

namespace {

// `path` with the user's home as "~".
std::string shortened(const std::string& path) {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/' || !home[1]) return path;
  std::size_t n = std::strlen(home);
  // The prefix must end at a slash: with HOME=/home/ann, /home/ann/x becomes ~/x, while
  // /home/annex and /home/ann itself stay whole.
  return path.compare(0, n, home) == 0 && path.size() > n && path[n] == '/' ? "~" + path.substr(n) : path;
}

}  // namespace

std::string journalProblem(int err, const std::string& dir, const std::string& holder) {
  const std::string where = shortened(dir);
  const std::string in = where.empty() ? "" : " in " + where;
  if (err == ENOSPC || err == EDQUOT) return "no room for its rollback journal" + in;
  // Another's, open to others, or a link or a file on the way.
  if (err == EPERM || err == ELOOP || err == ENOTDIR)
    return "no private place for its rollback journal" + (where.empty() ? "" : ": " + where);
  if (err == EWOULDBLOCK)
    return (holder.empty() ? "another program" : holder) + " holds the lock of " +
           (where.empty() ? "its state directory" : where);
  // ENOENT with a directory given falls to the last sentence, which adds the place and the
  // system's text.
  if (err == ENOENT && where.empty()) return "no state directory for its rollback journal";
  return "cannot write its rollback journal" + in + " (" + errorText(err) + ")";
}

}  // namespace dos
