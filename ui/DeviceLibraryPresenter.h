#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "catalogue/BackupLibrary.h"
#include "catalogue/DeviceLibrary.h"

namespace fotolode::ui {

class BackgroundWork;

// Merges the backups of one device into its library off the main thread, for the device's All
// Backups row: each backup loads with its own load, as selecting it would, so that selecting one
// afterwards costs nothing. Holds each device's last library, and says what the centre text of the
// row is. Main thread only; the merge itself runs on the background work's jobs and stops when the
// work goes.
class DeviceLibraryPresenter : public QObject {
  Q_OBJECT

 public:
  // Digests are kept in `cacheFolder`, where there is one.
  DeviceLibraryPresenter(BackgroundWork& work, std::optional<std::filesystem::path> cacheFolder,
                         QObject* parent = nullptr);

  // Starts merging the device's backups, unless a merge of them runs already; the library merged
  // before stays until the new one is there.
  void merge(const BackupLibrary::Device& device);
  bool merging(const BackupLibrary::Device* device) const { return running_.count(device) != 0; }
  // The device's library, once merged.
  const DeviceLibrary* library(const BackupLibrary::Device* device) const;
  // Drops what is known of the device (its backups changed, one was unlocked).
  void forget(const BackupLibrary::Device* device);
  // Drops what is known of every device (the backups listed changed).
  void forgetAll();

  // "1,204 Photos, 37 Only in Older Backups", the counts grouped as the user's locale groups them.
  static QString centreText(std::size_t photos, std::size_t onlyInOlderBackups);
  static QString centreText(const DeviceLibrary& library);

 signals:
  void mergingChanged(const fotolode::BackupLibrary::Device* device, bool merging);
  void merged(const fotolode::BackupLibrary::Device* device);

 private:
  BackgroundWork& work_;
  std::optional<std::filesystem::path> cacheFolder_;
  std::map<const BackupLibrary::Device*, std::shared_ptr<const DeviceLibrary>> libraries_;
  // Each running merge's number, so that a forgotten device's late result is dropped.
  std::map<const BackupLibrary::Device*, unsigned> running_;
  unsigned nextMerge_ = 0;
};

}  // namespace fotolode::ui
