#include "ui/BackupListModel.h"

#include "catalogue/UserTexts.h"
#include "platform/TextCase.h"

namespace fotolode::ui {

BackupListModel::BackupListModel(const BackupLibrary& library, QObject* parent)
    : QAbstractItemModel(parent), library_(library) {}

void BackupListModel::reload() {
  beginResetModel();
  endResetModel();
}

BackupModel* BackupListModel::backupAt(const void* item) const {
  if (!item || deviceAt(item)) return nullptr;
  // Anything the list hands out that is not a device is one of the devices' backups.
  return static_cast<BackupModel*>(const_cast<void*>(item));
}

std::optional<std::pair<int, int>> BackupListModel::placeOf(const BackupModel* backup) const {
  const auto& devices = library_.devices();
  for (std::size_t d = 0; d < devices.size(); ++d) {
    const auto& backups = devices[d]->backups;
    for (std::size_t b = 0; b < backups.size(); ++b) {
      if (backups[b] == backup) return std::pair{static_cast<int>(d), static_cast<int>(b)};
    }
  }
  return std::nullopt;
}

QModelIndex BackupListModel::indexOf(const void* item) const {
  const auto& devices = library_.devices();
  for (std::size_t d = 0; d < devices.size(); ++d) {
    if (devices[d].get() == item) return createIndex(static_cast<int>(d), 0, devices[d].get());
  }
  if (auto place = placeOf(static_cast<const BackupModel*>(item))) {
    return createIndex(place->second, 0, devices[static_cast<std::size_t>(place->first)]->backups[place->second]);
  }
  return {};
}

void BackupListModel::setBusy(BackupModel* backup, bool busy) {
  if (!backup || this->busy(backup) == busy) return;
  if (busy) busy_.insert(backup);
  else busy_.erase(backup);
  QModelIndex changed = indexOf(backup);
  if (changed.isValid()) emit dataChanged(changed, changed, {BusyRole});
  emit busyChanged(backup, busy);
}

QString BackupListModel::titleOfDevice(const BackupLibrary::Device& device) {
  return QString::fromStdString(upperCased(device.name.value_or(std::string(user_texts::kUnnamedDevice))));
}

const QIcon& BackupListModel::backupIcon() {
  static const QIcon icon(QStringLiteral(":/") +
                          QString::fromLatin1(BackupModel::kIconResource.data(),
                                              static_cast<qsizetype>(BackupModel::kIconResource.size())));
  return icon;
}

QModelIndex BackupListModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
  const auto& devices = library_.devices();
  if (!parent.isValid()) return createIndex(row, 0, devices[static_cast<std::size_t>(row)].get());
  const auto* device = deviceAt(parent.internalPointer());
  return createIndex(row, 0, device->backups[static_cast<std::size_t>(row)]);
}

QModelIndex BackupListModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || deviceAt(child.internalPointer())) return {};
  auto place = placeOf(static_cast<const BackupModel*>(child.internalPointer()));
  if (!place) return {};
  return createIndex(place->first, 0, library_.devices()[static_cast<std::size_t>(place->first)].get());
}

int BackupListModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(library_.devices().size());
  if (parent.column() > 0) return 0;
  if (const auto* device = deviceAt(parent.internalPointer())) return static_cast<int>(device->backups.size());
  return 0;
}

int BackupListModel::columnCount(const QModelIndex&) const {
  return 1;
}

QVariant BackupListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const void* item = index.internalPointer();
  const auto* device = deviceAt(item);
  switch (role) {
    case Qt::DisplayRole:
      return device ? titleOfDevice(*device) : QString::fromStdString(backupAt(item)->name());
    case Qt::DecorationRole:
      if (device) return {};
      return backupIcon();
    case BusyRole:
      return !device && busy(backupAt(item));
    default:
      return {};
  }
}

}  // namespace fotolode::ui
