#include "ui/BackupPresenter.h"

#include <fcntl.h>
#include <unistd.h>

#include "catalogue/BackupModel.h"
#include "catalogue/UserTexts.h"
#include "items/ImageItem.h"
#include "ui/WindowTexts.h"

namespace fotolode::ui {
using texts::formatted;
using texts::toQt;

BackupPresenter::BackupPresenter(SelectedBackup selected, SelectionCount selection, QObject* parent)
    : QObject(parent), selected_(std::move(selected)), selection_(std::move(selection)) {}

BackupPresenter::Panel BackupPresenter::panelFor(State state) {
  switch (state) {
    case State::Loading:
      // Whatever shows stays until the load ends: an earlier backup's photos stay in view.
      return {toQt(texts::kLoading), std::nullopt, std::nullopt};
    case State::Ready:
      // Ready for the next time the panel shows.
      return {toQt(texts::kLoading), false, false};
    case State::NoPhotos:
      return {toQt(user_texts::kNoPhotosFound), true, false};
    case State::Unreadable:
      return {toQt(texts::kCatalogueUnreadable), true, false};
    case State::Encrypted:
      return {toQt(user_texts::kBackupIsEncrypted), true, false, Action::Unlock};
    case State::Unlocking:
      return {toQt(texts::kUnlocking), true, true, Action::CancelUnlock};
    case State::Unavailable:
      return {toQt(texts::kFolderUnavailable), true, false};
  }
  return {};
}

QString BackupPresenter::countText(std::size_t photos, std::size_t selected) {
  const long total = static_cast<long>(photos);
  const long chosen = static_cast<long>(selected);
  if (total == 0) return toQt(texts::kNoPhotos);
  if (total == 1) return chosen == 0 ? toQt(texts::kOnePhoto) : formatted(texts::kSelectedOfOnePhoto, {chosen});
  if (chosen == 0) return formatted(texts::kPhotos, {total});
  return formatted(texts::kSelectedOfPhotos, {chosen, total});
}

QString BackupPresenter::countText(const Counts& counts) {
  const std::size_t selected = counts.selectedPhotos + counts.selectedVideos;
  if (counts.videos == 0) return countText(counts.photos, counts.selectedPhotos);
  const long photos = static_cast<long>(counts.photos);
  const long videos = static_cast<long>(counts.videos);
  if (selected != 0) {
    if (counts.selectedVideos == 0) {
      return photos == 1 ? formatted(texts::kSelectedOfOnePhoto, {static_cast<long>(counts.selectedPhotos)})
                         : formatted(texts::kSelectedOfPhotos, {static_cast<long>(counts.selectedPhotos), photos});
    }
    return formatted(texts::kSelectedOfItems, {static_cast<long>(selected), photos + videos});
  }
  if (photos == 0) return videos == 1 ? toQt(texts::kOneVideo) : formatted(texts::kVideos, {videos});
  if (photos == 1) return videos == 1 ? toQt(texts::kOnePhotoOneVideo) : formatted(texts::kOnePhotoVideos, {videos});
  return videos == 1 ? formatted(texts::kPhotosOneVideo, {photos}) : formatted(texts::kPhotosVideos, {photos, videos});
}

QString BackupPresenter::exportingText(std::size_t remaining) {
  return formatted(user_texts::kExportingRemaining, {remaining});
}

BackupPresenter::State BackupPresenter::stateOfLoaded(BackupModel& backup) {
  const bool photos = !backup.imageItems().empty();
  const LoadOutcome outcome = backup.loadOutcome();
  // A catalogue that cannot be read must not pass for a backup without photos.
  if (!photos && (outcome.status == LoadStatus::CatalogueMissing || outcome.status == LoadStatus::CatalogueDamaged)) {
    return State::Unreadable;
  }
  if (!photos && outcome.status == LoadStatus::Encrypted) return State::Encrypted;
  if (!photos) return State::NoPhotos;
  if (backup.encrypted() && !backup.unlocked()) return State::Encrypted;
  return State::Ready;
}

bool BackupPresenter::folderAvailable(const std::filesystem::path& folder) {
  // Opened as a folder for reading and closed at once: a drive gone leaves no folder, or one
  // whose reads fail; nothing in the backup is touched.
  const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return false;
  ::close(handle);
  return true;
}

std::optional<BackupPresenter::State> BackupPresenter::state(const BackupModel* backup) const {
  auto found = states_.find(backup);
  if (found == states_.end()) return std::nullopt;
  return found->second;
}

bool BackupPresenter::busy(const BackupModel* backup) const {
  std::optional<State> now = state(backup);
  return now == State::Loading || now == State::Unlocking;
}

void BackupPresenter::setState(BackupModel* backup, State state) {
  const bool wasBusy = busy(backup);
  states_[backup] = state;
  if (busy(backup) != wasBusy) emit busyChanged(backup, !wasBusy);
}

void BackupPresenter::forget(BackupModel* backup) {
  const bool wasBusy = busy(backup);
  states_.erase(backup);
  if (wasBusy) emit busyChanged(backup, false);
}

void BackupPresenter::loadingStarted(BackupModel* backup) {
  const std::optional<State> now = state(backup);
  if (now != State::Unlocking && now != State::Unavailable) setState(backup, State::Loading);
  // The panel of a selected backup whose folder has gone keeps saying so.
  if (state(selected_()) == State::Unavailable) return;
  emit panelChanged(panelFor(State::Loading));
}

void BackupPresenter::loadingFinished(BackupModel* backup) {
  // A load that ran as the folder went says nothing true of the backup.
  if (state(backup) == State::Unavailable) {
    if (backup && backup == selected_()) {
      emit panelChanged(panelFor(State::Unavailable));
      refreshCentreText();
    }
    return;
  }
  // The answer to its password is on its way: it stays as it is until then.
  const bool unlocking = state(backup) == State::Unlocking;
  if (!backup || backup != selected_()) {
    // Its photos are not built on this thread for nothing: the next selection loads it again.
    if (!unlocking) forget(backup);
    return;
  }
  const State next = unlocking ? State::Unlocking : stateOfLoaded(*backup);
  setState(backup, next);
  emit panelChanged(panelFor(next));
  refreshCentreText();
  emit shown(backup, next);
}

void BackupPresenter::unlockStarted(BackupModel* backup) {
  setState(backup, State::Unlocking);
  if (backup == selected_()) emit panelChanged(panelFor(State::Unlocking));
}

void BackupPresenter::unlockFinished(BackupModel* backup, bool unlocked) {
  setState(backup, unlocked ? State::Loading : State::Encrypted);
  if (backup != selected_()) return;
  // Unlocked, it loads again as any other: the grid keeps what it shows until the load ends.
  emit panelChanged(unlocked ? Panel{toQt(texts::kLoading), std::nullopt, false} : panelFor(State::Encrypted));
}

void BackupPresenter::folderGone(BackupModel* backup) {
  if (!backup || state(backup) == State::Unavailable) return;
  setState(backup, State::Unavailable);
  if (backup != selected_()) return;
  emit panelChanged(panelFor(State::Unavailable));
  refreshCentreText();
}

void BackupPresenter::folderReturned(BackupModel* backup) {
  if (state(backup) == State::Unavailable) forget(backup);
}

void BackupPresenter::refreshCentreText() {
  BackupModel* backup = selected_();
  // The photos of a backup whose content is ready; none before, so the main thread never waits
  // for a load, and none while its folder is gone, since none of them is shown or can be read.
  const bool ready = backup && backup->contentReady() && state(backup) != State::Unavailable;
  if (shownCounts_) {
    emit centreTextChanged(countText(ready ? shownCounts_() : Counts{}));
    return;
  }
  const std::size_t photos = ready ? backup->imageItems().size() : 0;
  emit centreTextChanged(countText(photos, selection_()));
}

void BackupPresenter::exportsRemainingChanged(std::size_t remaining) {
  if (remaining == 0) refreshCentreText();
  else emit centreTextChanged(exportingText(remaining));
}

}  // namespace fotolode::ui
