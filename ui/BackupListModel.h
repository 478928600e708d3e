#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include <QAbstractItemModel>
#include <QIcon>

#include "catalogue/BackupLibrary.h"
#include "ui/AllBackupsRow.h"

namespace fotolode::ui {

// The source list's content, typed: the library's devices as top-level rows, each device's
// backups under it, and whether each backup is busy, which its row's spinner follows. An index's
// internal pointer is the device or the backup itself, the item the source list passes around.
// Main thread only.
class BackupListModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum Role {
    // bool: the backup loads or is being unlocked; for an All Backups row, its backups merge.
    BusyRole = Qt::UserRole + 1,
  };

  explicit BackupListModel(const BackupLibrary& library, QObject* parent = nullptr);

  // Reads the library's devices and backups again.
  void reload();

  const BackupLibrary::Device* deviceAt(const void* item) const { return library_.deviceAt(item); }
  // The backup that item is; none for a device, an All Backups row or nothing.
  BackupModel* backupAt(const void* item) const;

  // Whether each device of two or more backups shows an All Backups row first; off until the
  // window shows a device's library.
  void setShowsAllBackupsRows(bool shown);
  bool showsAllBackupsRows() const { return showsAllBackupsRows_; }
  // The All Backups row that item is; none for anything else.
  const AllBackupsRow* allBackupsAt(const void* item) const;
  // The device's All Backups row, where it has one.
  const AllBackupsRow* allBackupsRowOf(const BackupLibrary::Device& device) const;
  bool merging(const BackupLibrary::Device* device) const { return merging_.count(device) != 0; }
  void setMerging(const BackupLibrary::Device* device, bool merging);
  QModelIndex indexOf(const void* item) const;

  // The backup's size on disk, once measured (off the main thread: a backup has many files).
  void setSizeOnDisk(const BackupModel* backup, std::uint64_t bytes);

  bool busy(const BackupModel* backup) const { return busy_.count(backup) != 0; }
  bool anyBusy() const { return !busy_.empty(); }
  void setBusy(BackupModel* backup, bool busy);

  // The device's name as the list shows it: upper-cased, whatever the locale.
  static QString titleOfDevice(const BackupLibrary::Device& device);
  static const QIcon& backupIcon();
  // The backup icon with a lock over its corner, for an encrypted backup.
  static const QIcon& lockedBackupIcon();
  // The small picture of an iPhone, an iPad or an iPod, from a product type ("iPad7,5"); none for
  // another or no product type.
  static QIcon deviceIcon(const std::optional<std::string>& productType);
  // The row's text: the backup's name, with its time of day where another backup of the device
  // has the same name.
  QString titleOfBackup(const BackupModel& backup) const;
  QString toolTipOfBackup(const BackupModel& backup) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 signals:
  void busyChanged(fotolode::BackupModel* backup, bool busy);

 private:
  // The device row a backup sits in, and its place there; none for a backup not listed.
  std::optional<std::pair<int, int>> placeOf(const BackupModel* backup) const;
  // Whether the library lists that device (still).
  bool listed(const BackupLibrary::Device* device) const;
  // The rows above a device's backups: its All Backups row, or none.
  int rowsBeforeBackups(const BackupLibrary::Device& device) const;

  const BackupLibrary& library_;
  std::set<const BackupModel*> busy_;
  std::map<const BackupModel*, std::uint64_t> sizesOnDisk_;
  bool showsAllBackupsRows_ = false;
  // Made when first asked for, so that each device's row keeps its address while the list lives.
  mutable std::map<const BackupLibrary::Device*, std::unique_ptr<AllBackupsRow>> allBackupsRows_;
  std::set<const BackupLibrary::Device*> merging_;
};

}  // namespace fotolode::ui
