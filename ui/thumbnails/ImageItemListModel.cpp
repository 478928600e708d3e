/*
 * Turns a list of items into the rows of a grid: the items in timeline order, in sections that may
 * be led by a header. Data flows one way: a new list refills the item and record pointers, from
 * which the timeline is built; the query then picks from the timeline the items to show, and the
 * sections map rows to items. Two numberings meet here: an item index counts in the list as it was
 * handed over, a row counts in the shown grid, headers included. The items are borrowed, so they
 * must stay alive while they are listed. Thumbnails are looked up at the provider by unique path,
 * and their arrival comes back as changed rows.
 */
#include "ui/thumbnails/ImageItemListModel.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QLocale>
#include <QMimeData>
#include <QStringList>
#include <QTimeZone>

#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "platform/ByteCountText.h"
#include "ui/thumbnails/GridTexts.h"
#include "ui/thumbnails/ThumbnailProvider.h"

namespace fotolode::ui {

using grid_texts::formatted;
using grid_texts::toQt;
namespace texts = grid_texts;

// The provider is held by reference and must outlive the model; the view sees to that by declaring
// its provider before its model, as members are destroyed in reverse order.
ImageItemListModel::ImageItemListModel(ThumbnailProvider& provider, QObject* parent)
    : QAbstractListModel(parent), provider_(provider), monthNames_(localMonthNames()) {
  connect(&provider_, &ThumbnailProvider::thumbnailReady, this, &ImageItemListModel::thumbnailArrived);
  connect(&provider_, &ThumbnailProvider::thumbnailsReady, this, &ImageItemListModel::thumbnailsArrived);
}

// Starts from the English names and adds those of the user's language, so a query text can match
// either. Both grammatical forms are taken because some languages decline the month in a date:
// Russian has "января" in a date and "январь" on its own.
ItemQuery::MonthNames ImageItemListModel::localMonthNames() {
  ItemQuery::MonthNames names = ItemQuery::englishMonthNames();
  const QLocale locale;
  for (int month = 1; month <= 12; ++month) {
    auto& known = names[static_cast<std::size_t>(month - 1)];
    for (const QString& name :
         {locale.monthName(month, QLocale::LongFormat), locale.standaloneMonthName(month, QLocale::LongFormat)}) {
      std::string folded = name.toCaseFolded().toStdString();
      // In many languages both forms are the same word, which is then kept once.
      if (!folded.empty() && std::find(known.begin(), known.end(), folded) == known.end()) known.push_back(folded);
    }
  }
  return names;
}

// There is no early return for the same backup: the view's refresh passes it again to have its
// list read anew. Items are copied in the backup's own order, so an item index here is an index
// into imageItems().
void ImageItemListModel::setBackup(BackupModel* backup) {
  beginResetModel();
  backup_ = backup;
  items_.clear();
  onlyInOlderBackups_.clear();
  if (backup) {
    items_.reserve(backup->imageItems().size());
    for (const auto& item : backup->imageItems()) items_.push_back(item.get());
  }
  // Runs inside the reset, so that views do not read rows while the vectors disagree with each
  // other. A reset also drops the view's selection, which callers have to save first if they want
  // it back.
  rebuild();
  endResetModel();
}

// The pointers must not be null, since rebuild() reads a record through each of them.
void ImageItemListModel::setItems(std::vector<const ImageItem*> items, std::vector<bool> onlyInOlderBackups) {
  beginResetModel();
  backup_ = nullptr;
  items_ = std::move(items);
  onlyInOlderBackups_ = std::move(onlyInOlderBackups);
  rebuild();
  endResetModel();
}

void ImageItemListModel::setQuery(const ItemQuery& query) {
  if (query == query_) return;
  beginResetModel();
  query_ = query;
  applyQuery();
  endResetModel();
}

void ImageItemListModel::setMonthNames(const ItemQuery::MonthNames& names) {
  monthNames_ = names;
  // Month names matter to a text search alone; without one the rows stay as they are, and a reset
  // would cost the view its selection for nothing.
  if (query_.text.empty()) return;
  beginResetModel();
  applyQuery();
  endResetModel();
}

// Keeps records_ parallel to items_, so one item index serves both. The record pointers point into
// the items and live no longer than they do. The timeline has to be built before applyQuery(),
// which takes its order from it.
void ImageItemListModel::rebuild() {
  records_.clear();
  records_.reserve(items_.size());
  allPhotos_ = 0;
  for (const ImageItem* item : items_) {
    records_.push_back(&item->record());
    if (records_.back()->kind != MediaKind::Video) ++allPhotos_;
  }
  timeline_ = ItemTimeline(records_);
  applyQuery();
}

// Callers wrap this in a model reset, since it replaces the rows. A query that passes everything
// reuses the timeline's order and the count made in rebuild(), which saves a walk over a large
// list.
void ImageItemListModel::applyQuery() {
  const bool all = query_.passesAll();
  std::vector<std::size_t> shown =
      all ? timeline_.order() : query_.matching(records_, timeline_, monthNames_, onlyInOlderBackups_);
  std::vector<TimelineSection> runs = timeline_.sections(shown);
  shownPhotos_ =
      all ? allPhotos_ : static_cast<std::size_t>(std::count_if(shown.begin(), shown.end(), [this](std::size_t index) {
        return records_[index]->kind != MediaKind::Video;
      }));
  // Section numbers mean other months after a new query, so the cached titles go; sectionTitle()
  // fills the slots again on demand.
  titles_.assign(runs.size(), std::nullopt);
  // Comes last because it moves `shown` and `runs` away, and the lines above still read them.
  sections_ = GridSections(std::move(shown), std::move(runs), records_.size());
}

const ImageItem* ImageItemListModel::itemAtIndex(std::size_t index) const {
  return index < items_.size() ? items_[index] : nullptr;
}

// Gives null for a header, which has no item behind it.
const ImageItem* ImageItemListModel::item(int row) const {
  const std::optional<std::size_t> index = sections_.itemAt(row);
  return index ? itemAtIndex(*index) : nullptr;
}

QString ImageItemListModel::uniquePath(int row) const {
  const ImageItem* photo = item(row);
  return photo ? QString::fromStdString(photo->imageUID()) : QString();
}

QString ImageItemListModel::sectionTitle(std::size_t section) const {
  // Titles are made when first asked for and then kept, as painting asks for them again and again.
  if (section >= titles_.size() || section >= sections_.sectionCount()) return QString();
  std::optional<QString>& title = titles_[section];
  if (!title) {
    const auto& month = sections_.section(section).month;
    title = month ? QString::fromStdString(ItemTimeline::monthTitle(*month)) : toQt(texts::kNoDate);
  }
  return *title;
}

// The rows here are positions in `photos`, not grid rows. The result follows the list's order,
// whatever order they were picked in, without repeats or positions past the end: {5, 2, 5} on four
// photos gives just the photo at 2.
std::vector<const ImageItem*> ImageItemListModel::itemsAtRows(const std::vector<std::unique_ptr<ImageItem>>& photos,
                                                              std::vector<std::size_t> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<const ImageItem*> items;
  items.reserve(rows.size());
  for (std::size_t row : rows) {
    if (row < photos.size()) items.push_back(photos[row].get());
  }
  return items;
}

// Takes item indexes, so headers do not shift them, and an item the query leaves out can still be
// fetched.
std::vector<const ImageItem*> ImageItemListModel::itemsAtRows(std::vector<std::size_t> rows) const {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<const ImageItem*> items;
  items.reserve(rows.size());
  for (std::size_t row : rows) {
    if (row < items_.size()) items.push_back(items_[row]);
  }
  return items;
}

// Null when no item is left or no maker was set; Qt then starts no drag. Otherwise the caller owns
// the result.
QMimeData* ImageItemListModel::mimeDataForItemIndexes(std::vector<std::size_t> indexes) const {
  std::vector<const ImageItem*> items = itemsAtRows(std::move(indexes));
  if (items.empty() || !mimeDataMaker_) return nullptr;
  return mimeDataMaker_(std::move(items));
}

// Qt hands over grid rows; they become item indexes here, and headers drop out on the way.
QMimeData* ImageItemListModel::mimeData(const QModelIndexList& indexes) const {
  std::vector<std::size_t> items;
  items.reserve(static_cast<std::size_t>(indexes.size()));
  for (const QModelIndex& index : indexes) {
    if (!index.isValid() || index.model() != this) continue;
    if (auto item = sections_.itemAt(index.row())) items.push_back(*item);
  }
  return mimeDataForItemIndexes(std::move(items));
}

QStringList ImageItemListModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list")};
}

int ImageItemListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return sections_.rowCount();
}

// Rounds to whole seconds before splitting, so 59.6 reads 1:00 and not 0:60. 3725 seconds give 1
// hour, 62 % 60 = 2 minutes and 5 seconds: 1:02:05. Negative, infinite and NaN lengths read 0:00.
QString ImageItemListModel::durationText(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  const auto total = static_cast<long long>(std::llround(seconds));
  const long long hours = total / 3600;
  const long long minutes = total / 60 % 60;
  const long long rest = total % 60;
  if (hours > 0) {
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(rest, 2, 10, QLatin1Char('0'));
  }
  return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

// Holds what the record alone can tell. OnlyInOlderBackups depends on the list shown, so data()
// adds that bit.
int ImageItemListModel::marksOf(const MediaRecord& record) {
  int marks = 0;
  if (record.kind == MediaKind::Video) marks |= Video;
  if (record.kind == MediaKind::Photo && (record.liveVideo || record.subtype == MediaSubtype::LivePhoto)) {
    marks |= LivePhoto;
  }
  if (record.favorite) marks |= Favourite;
  if (record.edited) marks |= Edited;
  if (record.recentlyDeleted) marks |= RecentlyDeleted;
  if (record.hidden) marks |= Hidden;
  return marks;
}

QString ImageItemListModel::marksText(const MediaRecord& record) {
  return marksText(record, marksOf(record));
}

QString ImageItemListModel::marksText(const MediaRecord& record, int marks) {
  QStringList words;
  if (marks & Video) {
    words << (record.duration ? formatted(texts::kMarkVideoOfLength, {durationText(*record.duration).toStdString()})
                              : toQt(texts::kMarkVideo));
  }
  if (marks & LivePhoto) words << toQt(texts::kMarkLivePhoto);
  if (marks & Favourite) words << toQt(texts::kMarkFavourite);
  if (marks & Edited) words << toQt(texts::kMarkEdited);
  if (marks & RecentlyDeleted) words << toQt(texts::kMarkRecentlyDeleted);
  if (marks & Hidden) words << toQt(texts::kMarkHidden);
  if (marks & OnlyInOlderBackups) words << toQt(texts::kMarkOnlyInOlderBackups);
  return words.join(QStringLiteral(", "));
}

QString ImageItemListModel::toolTipOf(const MediaRecord& record) {
  QStringList lines;
  lines << QString::fromStdString(record.originalFileName.value_or(record.name));
  if (const auto time = ItemTimeline::timeOf(record)) {
    // Floor rounds towards the past before 1970 too, where a plain cast would round towards zero.
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(*time).time_since_epoch().count();
    QDateTime when = QDateTime::fromMSecsSinceEpoch(millis);
    // On the clocks of the place it was taken, where the library kept that.
    if (record.timeZone) {
      const QTimeZone zone(QByteArray::fromStdString(*record.timeZone));
      // A zone name Qt does not know leaves the time on this computer's clocks.
      if (zone.isValid()) when = when.toTimeZone(zone);
    }
    const QLocale locale;
    lines << formatted(record.taken ? texts::kTipTaken : texts::kTipDated,
                       {(locale.toString(when.date(), QLocale::LongFormat) + QLatin1Char(' ') +
                         locale.toString(when.time(), QLocale::ShortFormat))
                            .toStdString()});
  }
  if (record.size) lines << grid_texts::translated(readableByteCountText(*record.size));
  if (record.width && record.height && *record.width > 0 && *record.height > 0) {
    lines << formatted(texts::kTipDimensions, {static_cast<long>(*record.width), static_cast<long>(*record.height)});
  }
  const QString marks = marksText(record);
  if (!marks.isEmpty()) lines << marks;
  return lines.join(QLatin1Char('\n'));
}

QVariant ImageItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row();
  // Headers are answered first and completely, so the code below deals with item rows alone.
  if (sections_.isHeader(row)) {
    switch (role) {
      case Qt::DisplayRole:
      case Qt::AccessibleTextRole:
        return sectionTitle(sections_.sectionOfRow(row));
      case Qt::AccessibleDescriptionRole:
        return toQt(texts::kMonthHeaderDescription);
      case HeaderRole:
        return true;
      default:
        return {};
    }
  }
  const std::optional<std::size_t> itemIndex = sections_.itemAt(row);
  const ImageItem* photo = itemIndex ? itemAtIndex(*itemIndex) : nullptr;
  if (!photo) return {};
  const MediaRecord& record = photo->record();
  const bool older = onlyInOlderBackups(*itemIndex);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return QString::fromStdString(photo->fileName());
    case Qt::AccessibleDescriptionRole:
      return marksText(record, marksOf(record) | (older ? OnlyInOlderBackups : 0));
    case Qt::ToolTipRole:
      // toolTipOf() sees just the record, so the mark that comes from the list is added as a last
      // line.
      return older ? toolTipOf(record) + QLatin1Char('\n') + toQt(texts::kMarkOnlyInOlderBackups) : toolTipOf(record);
    case HeaderRole:
      return false;
    case ItemIndexRole:
      return static_cast<qulonglong>(*itemIndex);
    case MarksRole:
      return marksOf(record) | (older ? OnlyInOlderBackups : 0);
    case DurationRole:
      return record.kind == MediaKind::Video && record.duration ? durationText(*record.duration) : QString();
    case ThumbnailRole:
      return provider_.thumbnail(uniquePath(row)).image;
    case ThumbnailStateRole:
      return static_cast<int>(provider_.thumbnail(uniquePath(row)).state);
    default:
      return {};
  }
}

Qt::ItemFlags ImageItemListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // A header is read, not chosen: a selection of every row leaves it out.
  if (sections_.isHeader(index.row())) return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

// The row comes back with the thumbnail; the path check drops one asked for by a backup shown
// before this one, or for a row that a new query has moved.
bool ImageItemListModel::showsAt(int row, const QString& uniquePath) const {
  const ImageItem* photo = item(row);
  return photo && QString::fromStdString(photo->imageUID()) == uniquePath;
}

void ImageItemListModel::thumbnailArrived(const QString& uniquePath, int row) {
  if (!showsAt(row, uniquePath)) {
    // Asked for before a new query moved the rows: its cell, wherever it is now, is drawn again
    // with every other on screen (the view repaints once for all of them).
    if (sections_.rowCount() > 0) {
      // Guarded by the row count, because an empty model has no valid index to name as first or
      // last.
      emit dataChanged(index(0), index(sections_.rowCount() - 1), {ThumbnailRole, ThumbnailStateRole});
    }
    return;
  }
  QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {ThumbnailRole, ThumbnailStateRole});
}

// Tiles that arrive together (read from disk for a new screen) are one change over the rows
// they span: the view repaints once, instead of once per tile.
void ImageItemListModel::thumbnailsArrived(const QStringList& uniquePaths, const QList<int>& rows) {
  if (sections_.rowCount() == 0) return;
  // Starts as an empty span, past the end and before the start, so the first tile sets both ends
  // and no tiles at all leave last below first, which emits nothing. Tiles for rows 12, 7 and 9
  // give one change over 7 to 12, including rows between them that got no tile.
  int first = sections_.rowCount();
  int last = -1;
  // Paths and rows are paired by position; a longer list's surplus is ignored.
  for (qsizetype i = 0; i < uniquePaths.size() && i < rows.size(); ++i) {
    const int row = rows[i];
    if (!showsAt(row, uniquePaths[i])) {
      // As for one tile: a row a new query moved is drawn again with every other.
      first = 0;
      last = sections_.rowCount() - 1;
      break;
    }
    first = std::min(first, row);
    last = std::max(last, row);
  }
  if (last >= first) emit dataChanged(index(first), index(last), {ThumbnailRole, ThumbnailStateRole});
}

}  // namespace fotolode::ui
