/*
 * Loads a configuration file with a stamp of its state, and later saves it with another program's
 * changes merged in. run takes the lock, compares the file with the last read and has the derived
 * class merge where the contents differ. A merge without questions is written under that same
 * lock; one with questions lets the lock go, so run remembers the file as it was asked about and
 * starts over.
 */
#include "common/merging_save.h"

#include <algorithm>
#include <ctime>

#include "common/config_file.h"
#include "common/error_box.h"
#include "platform/dos/search.h"
#include "platform/pc/pc.h"

void tellLockNotice(const dos::SaveLock& lock) {
  const std::string& notice = lock.notice();
  for (std::size_t at = 0; at < notice.size();) {
    // After the last line feed find gives npos, which min cuts to the size, so at then passes the
    // end. "A\nB" gives two boxes, an empty notice none.
    std::size_t end = std::min(notice.find('\n', at), notice.size());
    showErrorBox(fitAllInBox({" " + notice.substr(at, end - at)}, {}).c_str());
    at = end + 1;
  }
}

long long nowSeconds() { return static_cast<long long>(std::time(nullptr)); }

ReadStamp loadConfigFile(const char* name, std::string found, const char* newName,
                         const std::function<void(dos::File*)>& read, const std::function<void()>& none) {
  const long long taken = nowSeconds();
  if (!found.empty() && !dos::stampOf(found).exists) found = findOnSearchPath(name);
  if (found.empty()) {
    // The save's path is that of a new file here, and one made there since
    // the search (by a run whose lock this one waited for) is read.
    std::string here = saveTargetHere(newName);
    if (!dos::isRegularFile(here)) {
      none();
      return {here, {}, taken};
    }
    found = here;
  }
  // Stamped before the read, so that a change made during it shows as a different stamp at the
  // next save.
  const dos::FileStamp stamp = dos::stampOf(found);
  dos::File* kept = configFileSlot();
  read(openConfigFile(found.c_str()));
  closeConfigFile();
  setConfigFileSlot(kept);
  return {found, stamp, taken};
}

MergingSave::Merged MergingSave::askAbout(const std::vector<Clash>& clashes, dos::SaveLock& lock,
                                          const std::function<void(std::size_t, bool)>& answer) {
  if (clashes.empty()) return Merged::Done;
  lock.release();
  for (std::size_t i = 0; i < clashes.size(); ++i) {
    char given = askInBox(clashes[i].question, "YT");
    if (given == 0) {
      refusal_ = fitAllInBox({" " + name_ + " not saved: another program changed {} too",
                              " " + name_ + " not saved: changed elsewhere too: {}"},
                             clashes[i].names);
      showErrorBox(refusal_.c_str());
      return Merged::Cancelled;
    }
    answer(i, given == 'T');
  }
  return Merged::Answered;
}

SaveOutcome MergingSave::notSaved(SaveOutcome::Kind kind, const std::string& message) {
  showErrorBox(message.c_str());
  return {kind, {}, message.substr(message.find_first_not_of(' '))};
}

SaveOutcome MergingSave::run() {
  std::vector<int> kept;  // items whose values another program's save gave
  for (;;) {
    const std::string path = target();
    dos::SaveLock lock({path});
    if (!lock.held())
      return notSaved(SaveOutcome::Kind::Failed, saveBoxMessage(" ERROR: Cannot save ", path, ": " + lock.why()));
    tellLockNotice(lock);
    const ReadStamp read = lastRead();
    const long long taken = nowSeconds();
    const dos::FileStamp stamp = dos::stampOf(path);
    const bool looked = !read.path.empty();
    // The values are read again only if the path or stamp differs or settledAt does not vouch for
    // the old stamp; with nothing read yet, or equal contents, the save goes straight to the
    // write.
    if (looked && (path != read.path || stamp != read.stamp || !dos::settledAt(read.stamp, read.takenSec)) &&
        readTheirs(path)) {
      Merged merged = mergeTheirs(kept, lock);
      if (merged == Merged::Cancelled) {
        // A merge must give Cancelled only through askAbout, which fills refusal_: on an empty
        // string the substr below would throw.
        std::string said = refusal_;
        refusal_.clear();
        return {SaveOutcome::Kind::Cancelled, {}, said.substr(said.find_first_not_of(' '))};
      }
      if (merged == Merged::Answered) {
        // The answers took a while, without the lock: the file as it was
        // asked about is what they were made on, and it is looked at again.
        rememberTheirs(path, stamp, taken);
        continue;
      }
    }
    if (dos::SaveResult written = write(path); !written.saved())
      return notSaved(SaveOutcome::Kind::Failed, saveFailureMessage(path.c_str(), written));
    // Stamped while the lock is held: after its release this could be the stamp of another run's
    // save, which the next save would then take for its own.
    rememberSaved(path, dos::stampOf(path), nowSeconds());
    lock.release();
    pc::beep();
    SaveOutcome saved;
    if (!kept.empty()) {
      // Passes repeated after questions can add an item twice, and unique drops only neighbours:
      // 3, 5, 3 becomes 3, 5.
      std::sort(kept.begin(), kept.end());
      kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
      saved.fromTheirs = keptNames(kept);
      showErrorBox(fitInBox({" " + name_ + " was changed by another program; its changes to {} were kept",
                             " Another program changed " + name_ + " too: kept its changes to {}",
                             " Kept another program's changes to {}"},
                            saved.fromTheirs)
                       .c_str());
    }
    return saved;
  }
}
