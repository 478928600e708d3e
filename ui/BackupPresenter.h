#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include <QObject>
#include <QString>

namespace fotolode {
class BackupModel;
}

namespace fotolode::ui {

// What the window says about its backups. It holds one state per backup that was asked to load
// and alone decides, from the state of the selected one, what the message panel shows and what
// the centre text reads. A backup is busy (its row's spinner turns) while it loads or while its
// password is being tried. Main thread only.
class BackupPresenter : public QObject {
  Q_OBJECT

 public:
  // Unavailable: the backup's folder itself has gone (its drive unplugged), whatever had loaded.
  enum class State { Loading, Ready, NoPhotos, Unreadable, Encrypted, Unlocking, Unavailable };

  // The message panel: its text always; whether it shows instead of the grid, and whether its
  // spinner turns, only where they change.
  // What the panel's button offers for the backup: to unlock it, or to stop trying its password.
  enum class Action { None, Unlock, CancelUnlock };
  struct Panel {
    QString message;
    std::optional<bool> shown;
    std::optional<bool> busy;
    Action action = Action::None;
    bool operator==(const Panel&) const = default;
  };

  using SelectedBackup = std::function<BackupModel*()>;
  using SelectionCount = std::function<std::size_t()>;
  // The items the grid shows (after its filter) and those of them selected, by kind.
  struct Counts {
    std::size_t photos = 0;
    std::size_t videos = 0;
    std::size_t selectedPhotos = 0;
    std::size_t selectedVideos = 0;
    bool operator==(const Counts&) const = default;
  };
  using ShownCounts = std::function<Counts()>;

  BackupPresenter(SelectedBackup selected, SelectionCount selection, QObject* parent = nullptr);

  // The panel of a backup in that state.
  static Panel panelFor(State state);
  // The count line for P photos of which S are selected.
  static QString countText(std::size_t photos, std::size_t selected);
  // The count line once videos may be shown: the photos' line while none is, else photos and
  // videos, and "Items" for a selection that holds a video.
  static QString countText(const Counts& counts);
  // From now on the count line follows the grid's counts instead of the backup's photos.
  void setShownCounts(ShownCounts counts) { shownCounts_ = std::move(counts); }
  static QString exportingText(std::size_t remaining);
  // What a backup whose content is ready shows.
  static State stateOfLoaded(BackupModel& backup);
  // Whether the backup's folder is there and can be read: one file gone is not a folder gone.
  static bool folderAvailable(const std::filesystem::path& folder);

  // None for a backup never asked to load, or whose load ended while another was selected.
  std::optional<State> state(const BackupModel* backup) const;
  bool busy(const BackupModel* backup) const;

  // A load started, of whichever backup: the panel reads "Loading..." for the next time it shows.
  // A backup whose password is being tried stays Unlocking.
  void loadingStarted(BackupModel* backup);
  // The backup's load ended; shown, with the centre text, when it is the selected backup, and
  // otherwise no longer busy.
  void loadingFinished(BackupModel* backup);
  void unlockStarted(BackupModel* backup);
  // The password was tried; an unlocked backup loads again.
  void unlockFinished(BackupModel* backup, bool unlocked);
  // The backup's folder has gone: it stays Unavailable, whatever its loads say, until it returns.
  void folderGone(BackupModel* backup);
  // The folder is back: the backup has no state until it is asked to load again.
  void folderReturned(BackupModel* backup);
  // The count line of the selected backup and the grid's selection.
  void refreshCentreText();
  // While photos are being exported their number replaces the count line.
  void exportsRemainingChanged(std::size_t remaining);

 signals:
  void panelChanged(const fotolode::ui::BackupPresenter::Panel& panel);
  void centreTextChanged(const QString& text);
  void busyChanged(fotolode::BackupModel* backup, bool busy);
  // The selected backup has finished loading and shows this state; the window may say more.
  void shown(fotolode::BackupModel* backup, fotolode::ui::BackupPresenter::State state);

 private:
  void setState(BackupModel* backup, State state);
  void forget(BackupModel* backup);

  SelectedBackup selected_;
  SelectionCount selection_;
  ShownCounts shownCounts_;
  std::map<const BackupModel*, State> states_;
};

}  // namespace fotolode::ui
