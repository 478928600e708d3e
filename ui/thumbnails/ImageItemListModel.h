#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include "items/ItemQuery.h"
#include "items/ItemTimeline.h"
#include "ui/thumbnails/GridSections.h"

namespace fotolode {
class BackupModel;
class ImageItem;
}  // namespace fotolode

namespace fotolode::ui {

class ThumbnailProvider;

// The shown backup's items as the grid's rows: in the order they were taken, newest last, those
// the query passes, each month's run led by a header row (GridSections). This is the one place
// that turns rows into items and back; an item is known outside by its index into the backup's
// imageItems(), never by its row. The thumbnail roles answer at once from the provider's cache
// (pending until a thumbnail arrives); an arriving thumbnail becomes dataChanged for its row. It
// keeps a few numbers per item, so showing a backup of any size stays cheap. Drags and the
// clipboard take their data from mimeData(), which hands the items of the rows to whoever builds
// the data.
class ImageItemListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    // QImage; null while pending or broken.
    ThumbnailRole = Qt::UserRole + 1,
    // int of ThumbnailState.
    ThumbnailStateRole,
    // bool: the row is a month's header, no item.
    HeaderRole,
    // qulonglong: the row's index into imageItems(); none for a header.
    ItemIndexRole,
    // int of Marks.
    MarksRole,
    // QString: a video's length ("0:42"); empty for a still.
    DurationRole,
  };

  // What a tile shows beside its picture.
  enum Mark {
    Video = 1,
    LivePhoto = 2,
    Favourite = 4,
    Edited = 8,
    RecentlyDeleted = 16,
    Hidden = 32,
    // In a device's library: no newer backup holds it (deleted from the phone since).
    OnlyInOlderBackups = 64,
  };

  // Builds the data that carries photos out of the grid; the caller owns what it answers.
  using MimeDataMaker = std::function<QMimeData*(std::vector<const ImageItem*> items)>;

  explicit ImageItemListModel(ThumbnailProvider& provider, QObject* parent = nullptr);

  // The items of a list at those indexes, ascending and without repeats; indexes past the list
  // are left out (a selection may still be the one of a larger backup shown before).
  static std::vector<const ImageItem*> itemsAtRows(const std::vector<std::unique_ptr<ImageItem>>& photos,
                                                   std::vector<std::size_t> rows);
  // The same for the shown backup, by item index.
  std::vector<const ImageItem*> itemsAtRows(std::vector<std::size_t> rows) const;
  void setMimeDataMaker(MimeDataMaker maker) { mimeDataMaker_ = std::move(maker); }
  // The data of the items at those indexes, through the maker; none without items or a maker.
  QMimeData* mimeDataForItemIndexes(std::vector<std::size_t> indexes) const;

  // Shows the backup's items anew (also the same backup's, once its list was published again).
  void setBackup(BackupModel* backup);
  BackupModel* backup() const { return backup_; }
  // Shows items someone else owns (a device's library), no backup's; item indexes are indexes
  // into `items`. `onlyInOlderBackups` marks, by the same index, those no newer backup holds.
  void setItems(std::vector<const ImageItem*> items, std::vector<bool> onlyInOlderBackups = {});
  bool onlyInOlderBackups(std::size_t index) const {
    return index < onlyInOlderBackups_.size() && onlyInOlderBackups_[index];
  }
  void setQuery(const ItemQuery& query);
  const ItemQuery& query() const { return query_; }
  // The month names a search by date knows; English unless told.
  void setMonthNames(const ItemQuery::MonthNames& names);

  const GridSections& sections() const { return sections_; }
  // The item of a row; none for a header.
  const ImageItem* item(int row) const;
  std::optional<std::size_t> itemIndexOfRow(int row) const { return sections_.itemAt(row); }
  std::optional<int> rowOfItemIndex(std::size_t index) const { return sections_.rowOfItem(index); }
  // The names of the backup's albums, sorted.
  std::vector<std::string> albums() const { return ItemQuery::albumsOf(records_); }
  // The names of the months in the user's language and in English, folded, as a search knows them.
  static ItemQuery::MonthNames localMonthNames();
  // The items shown, by kind.
  std::size_t shownPhotoCount() const { return shownPhotos_; }
  std::size_t shownVideoCount() const { return sections_.shown().size() - shownPhotos_; }
  // Every item of the backup, shown or not.
  std::size_t itemCount() const { return items_.size(); }
  const ImageItem* itemAtIndex(std::size_t index) const;
  QString uniquePath(int row) const;
  // The title of a section's header ("June 2023"), in the user's language.
  QString sectionTitle(std::size_t section) const;

  // "0:42", "1:02:03".
  static QString durationText(double seconds);
  static int marksOf(const MediaRecord& record);
  // The marks in words, as the tooltip and the accessible description say them.
  static QString marksText(const MediaRecord& record);
  // The same for a tile, with the marks of where its item is kept.
  static QString marksText(const MediaRecord& record, int marks);
  // The name, the time taken, the size and the dimensions, a line each, then the marks.
  static QString toolTipOf(const MediaRecord& record);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The items of the rows, through the maker; none without items or without a maker.
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  QStringList mimeTypes() const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

 private:
  void thumbnailArrived(const QString& uniquePath, int row);
  void thumbnailsArrived(const QStringList& uniquePaths, const QList<int>& rows);
  // Whether the row still shows the photo asked for under that row.
  bool showsAt(int row, const QString& uniquePath) const;
  void rebuild();
  void applyQuery();

  ThumbnailProvider& provider_;
  BackupModel* backup_ = nullptr;
  std::vector<const ImageItem*> items_;
  std::vector<bool> onlyInOlderBackups_;
  std::vector<const MediaRecord*> records_;
  ItemTimeline timeline_;
  ItemQuery query_;
  ItemQuery::MonthNames monthNames_;
  GridSections sections_;
  // Made as a header is first drawn: a backup of many months costs nothing more to show.
  mutable std::vector<std::optional<QString>> titles_;
  std::size_t shownPhotos_ = 0;
  // The photos among all the items, counted once where the records are gathered anyway.
  std::size_t allPhotos_ = 0;
  MimeDataMaker mimeDataMaker_;
};

}  // namespace fotolode::ui
