#include "ui/BackupListModel.h"

#include <algorithm>

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include "catalogue/UserTexts.h"
#include "platform/ByteCountText.h"
#include "platform/TextCase.h"
#include "ui/WindowTexts.h"

namespace fotolode::ui {

BackupListModel::BackupListModel(const BackupLibrary& library, QObject* parent)
    : QAbstractItemModel(parent), library_(library) {}

void BackupListModel::reload() {
  beginResetModel();
  // A device the library no longer lists is gone, and its row with it.
  std::erase_if(allBackupsRows_, [this](const auto& entry) { return !listed(entry.first); });
  std::erase_if(merging_, [this](const BackupLibrary::Device* device) { return !listed(device); });
  endResetModel();
}

bool BackupListModel::listed(const BackupLibrary::Device* device) const {
  const auto& devices = library_.devices();
  return std::any_of(devices.begin(), devices.end(), [device](const auto& each) { return each.get() == device; });
}

BackupModel* BackupListModel::backupAt(const void* item) const {
  if (!item || deviceAt(item) || allBackupsAt(item)) return nullptr;
  // Anything the list hands out that is not a device is one of the devices' backups.
  return static_cast<BackupModel*>(const_cast<void*>(item));
}

void BackupListModel::setShowsAllBackupsRows(bool shown) {
  if (shown == showsAllBackupsRows_) return;
  beginResetModel();
  showsAllBackupsRows_ = shown;
  endResetModel();
}

const AllBackupsRow* BackupListModel::allBackupsAt(const void* item) const {
  for (const auto& entry : allBackupsRows_) {
    if (entry.second.get() == item) return entry.second.get();
  }
  return nullptr;
}

const AllBackupsRow* BackupListModel::allBackupsRowOf(const BackupLibrary::Device& device) const {
  if (!showsAllBackupsRows_ || device.backups.size() < 2) return nullptr;
  auto& row = allBackupsRows_[&device];
  if (!row) row = std::make_unique<AllBackupsRow>(device);
  return row.get();
}

int BackupListModel::rowsBeforeBackups(const BackupLibrary::Device& device) const {
  return allBackupsRowOf(device) ? 1 : 0;
}

void BackupListModel::setMerging(const BackupLibrary::Device* device, bool merging) {
  // A merge may end after its device left the list.
  if (!device || this->merging(device) == merging || !listed(device)) return;
  if (merging) merging_.insert(device);
  else merging_.erase(device);
  if (const AllBackupsRow* row = allBackupsRowOf(*device)) {
    QModelIndex changed = indexOf(row);
    if (changed.isValid()) emit dataChanged(changed, changed, {BusyRole});
  }
}

std::optional<std::pair<int, int>> BackupListModel::placeOf(const BackupModel* backup) const {
  const auto& devices = library_.devices();
  for (std::size_t d = 0; d < devices.size(); ++d) {
    const auto& backups = devices[d]->backups;
    for (std::size_t b = 0; b < backups.size(); ++b) {
      if (backups[b] == backup) {
        return std::pair{static_cast<int>(d), static_cast<int>(b) + rowsBeforeBackups(*devices[d])};
      }
    }
  }
  return std::nullopt;
}

QModelIndex BackupListModel::indexOf(const void* item) const {
  const auto& devices = library_.devices();
  for (std::size_t d = 0; d < devices.size(); ++d) {
    if (devices[d].get() == item) return createIndex(static_cast<int>(d), 0, devices[d].get());
  }
  if (const AllBackupsRow* row = allBackupsAt(item)) {
    for (const auto& device : devices) {
      if (device.get() == &row->device() && allBackupsRowOf(*device) == row) {
        return createIndex(0, 0, const_cast<AllBackupsRow*>(row));
      }
    }
    return {};
  }
  if (auto place = placeOf(static_cast<const BackupModel*>(item))) {
    const auto& device = *devices[static_cast<std::size_t>(place->first)];
    return createIndex(place->second, 0,
                       device.backups[static_cast<std::size_t>(place->second - rowsBeforeBackups(device))]);
  }
  return {};
}

void BackupListModel::setBusy(BackupModel* backup, bool busy) {
  // Repeating the current state emits nothing, so listeners hear of changes only.
  if (!backup || this->busy(backup) == busy) return;
  if (busy) busy_.insert(backup);
  else busy_.erase(backup);
  QModelIndex changed = indexOf(backup);
  // The set is already updated here, so a slot that asks busy() or anyBusy() gets the new answer.
  // A backup without a row still reports busyChanged below.
  if (changed.isValid()) emit dataChanged(changed, changed, {BusyRole});
  emit busyChanged(backup, busy);
}

QString BackupListModel::titleOfDevice(const BackupLibrary::Device& device) {
  // A device without a name reads the placeholder in the person's language.
  const std::string name = device.name ? *device.name : texts::toQt(user_texts::kUnnamedDevice).toStdString();
  return QString::fromStdString(upperCased(name));
}

const QIcon& BackupListModel::backupIcon() {
  static const QIcon icon(QStringLiteral(":/") +
                          QString::fromLatin1(BackupModel::kIconResource.data(),
                                              static_cast<qsizetype>(BackupModel::kIconResource.size())));
  return icon;
}

const QIcon& BackupListModel::lockedBackupIcon() {
  static const QIcon icon = [] {
    constexpr int kSize = 32;
    QPixmap picture = backupIcon().pixmap(kSize, kSize);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // A padlock in the lower right quarter: a shackle over a body, dark on a light rim so that it
    // reads on any icon beneath.
    const QRectF body(kSize * 0.55, kSize * 0.62, kSize * 0.40, kSize * 0.33);
    QPainterPath shackle;
    // The shackle is a whole rounded rectangle. At size 32 it runs from y 14.4 to 24, while the
    // body starts at 19.84, so the body must be drawn last to cover its lower part and leave an
    // arch.
    shackle.addRoundedRect(
        QRectF(body.left() + body.width() * 0.2, body.top() - kSize * 0.17, body.width() * 0.6, kSize * 0.30),
        kSize * 0.12, kSize * 0.12);
    painter.setBrush(Qt::NoBrush);
    // The wide white stroke goes first: 4.16 wide under a dark one of 1.92, it leaves a rim of
    // 1.12 on either side.
    painter.setPen(QPen(Qt::white, kSize * 0.13));
    painter.drawPath(shackle);
    painter.setPen(QPen(QColor(0x3a, 0x3f, 0x47), kSize * 0.06));
    painter.drawPath(shackle);
    painter.setPen(QPen(Qt::white, kSize * 0.05));
    painter.setBrush(QColor(0xe0, 0xa1, 0x1b));
    painter.drawRoundedRect(body, kSize * 0.05, kSize * 0.05);
    return QIcon(picture);
  }();
  return icon;
}

QIcon BackupListModel::deviceIcon(const std::optional<std::string>& productType) {
  if (!productType) return {};
  for (const char* kind : {"iPhone", "iPad", "iPod"}) {
    // rfind from position 0 tests the prefix only: "iPad7,5" matches "iPad" and gives
    // ":/Device-ipad.png".
    if (productType->rfind(kind, 0) == 0) {
      return QIcon(QStringLiteral(":/Device-%1.png").arg(QString::fromLatin1(kind).toLower()));
    }
  }
  return {};
}

void BackupListModel::setSizeOnDisk(const BackupModel* backup, std::uint64_t bytes) {
  sizesOnDisk_[backup] = bytes;
  QModelIndex changed = indexOf(backup);
  if (changed.isValid()) emit dataChanged(changed, changed, {Qt::ToolTipRole});
}

QString BackupListModel::titleOfBackup(const BackupModel& backup) const {
  const std::string name = backup.name();
  QString title = QString::fromStdString(name);
  auto place = placeOf(&backup);
  // Without a place there are no siblings to compare with, and without a date no time to add, so
  // the bare name stands.
  if (!place || !backup.date()) return title;
  for (const BackupModel* other : library_.devices()[static_cast<std::size_t>(place->first)]->backups) {
    if (other != &backup && other->name() == name) {
      const auto msecs = std::chrono::duration_cast<std::chrono::milliseconds>(backup.date()->time_since_epoch());
      // fromMSecsSinceEpoch gives local time, so the suffix follows the computer's time zone.
      const QTime time = QDateTime::fromMSecsSinceEpoch(msecs.count()).time();
      return title + QStringLiteral(", ") + QLocale().toString(time, QLocale::ShortFormat);
    }
  }
  return title;
}

QString BackupListModel::toolTipOfBackup(const BackupModel& backup) const {
  using texts::formatted;
  QStringList lines;
  if (backup.productVersion()) lines << formatted(texts::kTipVersion, {*backup.productVersion()});
  if (backup.productType()) lines << formatted(texts::kTipProductType, {*backup.productType()});
  if (auto size = sizesOnDisk_.find(&backup); size != sizesOnDisk_.end()) {
    lines << texts::translated(TranslatableText(texts::kTipSize, {readableByteCountText(size->second)}));
  }
  lines << texts::toQt(backup.markedEncrypted() ? texts::kTipEncrypted : texts::kTipNotEncrypted);
  if (auto media = backup.media()) {
    qlonglong videos = 0;
    for (const auto& record : media->records()) videos += record.kind == MediaKind::Video ? 1 : 0;
    const QLocale locale;
    lines << formatted(texts::kTipContent,
                       {locale.toString(static_cast<qlonglong>(media->size()) - videos).toStdString(),
                        locale.toString(videos).toStdString()});
  }
  return lines.join(QLatin1Char('\n'));
}

QModelIndex BackupListModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
  const auto& devices = library_.devices();
  if (!parent.isValid()) return createIndex(row, 0, devices[static_cast<std::size_t>(row)].get());
  const auto* device = deviceAt(parent.internalPointer());
  if (const AllBackupsRow* all = allBackupsRowOf(*device)) {
    if (row == 0) return createIndex(0, 0, const_cast<AllBackupsRow*>(all));
    return createIndex(row, 0, device->backups[static_cast<std::size_t>(row - 1)]);
  }
  return createIndex(row, 0, device->backups[static_cast<std::size_t>(row)]);
}

QModelIndex BackupListModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || deviceAt(child.internalPointer())) return {};
  if (const AllBackupsRow* all = allBackupsAt(child.internalPointer())) {
    const auto& devices = library_.devices();
    for (std::size_t d = 0; d < devices.size(); ++d) {
      if (devices[d].get() == &all->device()) return createIndex(static_cast<int>(d), 0, devices[d].get());
    }
    return {};
  }
  auto place = placeOf(static_cast<const BackupModel*>(child.internalPointer()));
  if (!place) return {};
  return createIndex(place->first, 0, library_.devices()[static_cast<std::size_t>(place->first)].get());
}

int BackupListModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(library_.devices().size());
  if (parent.column() > 0) return 0;
  if (const auto* device = deviceAt(parent.internalPointer())) {
    return static_cast<int>(device->backups.size()) + rowsBeforeBackups(*device);
  }
  return 0;
}

int BackupListModel::columnCount(const QModelIndex&) const {
  return 1;
}

QVariant BackupListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const void* item = index.internalPointer();
  if (const AllBackupsRow* all = allBackupsAt(item)) {
    switch (role) {
      case Qt::DisplayRole:
        return texts::toQt(texts::kAllBackups);
      case Qt::DecorationRole:
        return backupIcon();
      case BusyRole:
        return merging(&all->device());
      default:
        return {};
    }
  }
  const auto* device = deviceAt(item);
  switch (role) {
    case Qt::DisplayRole:
      return device ? titleOfDevice(*device) : titleOfBackup(*backupAt(item));
    case Qt::DecorationRole:
      if (device) {
        QIcon icon = device->backups.empty() ? QIcon() : deviceIcon(device->backups.front()->productType());
        return icon.isNull() ? QVariant() : QVariant(icon);
      }
      return backupAt(item)->markedEncrypted() ? lockedBackupIcon() : backupIcon();
    case Qt::ToolTipRole:
      if (device) return {};
      return toolTipOfBackup(*backupAt(item));
    case BusyRole:
      return !device && busy(backupAt(item));
    default:
      return {};
  }
}

}  // namespace fotolode::ui
