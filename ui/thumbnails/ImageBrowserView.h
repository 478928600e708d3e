#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <QListView>
#include <QPoint>
#include <QTimer>

#include "items/ItemQuery.h"
#include "ui/thumbnails/SectionedGridLayout.h"

namespace fotolode {
class BackupModel;
class ImageItem;
}  // namespace fotolode

namespace fotolode::ui {

class ImageItemListModel;
class ThumbnailDelegate;
class ThumbnailProvider;

// The grid of photo thumbnails over the shown backup's items: in the order they were taken,
// newest last, under a header for each month (the header of the month at the top stays there
// while its items scroll under it), in uniform cells whose size the zoom sets. It lays itself out
// (SectionedGridLayout) in O(months), so a backup of a million items scrolls as one of a hundred.
// Everything it says about items, it says in *item indexes*, indexes into that backup's
// imageItems(), never in its own rows, so callers can map a selection straight onto the items.
// Thumbnails are decoded off the main thread; the cells on screen are asked for first and the
// rest follow by their distance from the screen.
class ImageBrowserView : public QListView {
  Q_OBJECT

 public:
  explicit ImageBrowserView(QWidget* parent = nullptr);
  ~ImageBrowserView() override;

  // Shows that backup's imageItems(); nullptr shows nothing. Meant for a backup whose content is
  // ready: before that, its photo list would be read on this thread. The backup must outlive its
  // time in the view (the catalogue keeps every backup for the run).
  void setBackup(fotolode::BackupModel* backup);
  fotolode::BackupModel* backup() const;
  // Shows items someone else owns, no backup's (a device's library, which keeps them alive while
  // they are shown); item indexes are then indexes into `items`. `onlyInOlderBackups` marks, by
  // the same index, the items no newer backup holds.
  void setItems(std::vector<const fotolode::ImageItem*> items, std::vector<bool> onlyInOlderBackups = {});
  // Shows the same backup's items again once its list was published anew (with the times read
  // from the items' own metadata): the grid re-orders, and the selection and the current item
  // stay on the same items.
  void refreshBackup();

  // Which items are shown; all by default. A new query keeps the selection of the items that
  // stay shown.
  void setQuery(const ItemQuery& query);
  const ItemQuery& query() const;

  // Item indexes, ascending, without repeats.
  std::vector<std::size_t> selectionIndexes() const;
  // Indexes beyond the backup's items, or of items the query leaves out, are ignored.
  void setSelectionIndexes(const std::vector<std::size_t>& indexes);
  // The item indexes the grid shows, in its order (after the query), without the headers.
  std::vector<std::size_t> shownItemIndexes() const;
  // Scrolls the item into view and makes it the current and only selected item; nothing for an
  // item the grid does not show.
  void revealItemIndex(std::size_t index);

  // 0.1 shows the smallest cells, 1.0 cells of about 256 pixels.
  float zoomValue() const;
  virtual void setZoomValue(float zoom);
  // The cell edge a zoom value gives, in device-independent pixels.
  static int cellEdgeForZoom(float zoom);

  // The item under a point of the viewport, or none on empty space and on a header.
  std::optional<std::size_t> indexOfItemAtPoint(QPoint point) const;
  // The model index of an item's row; invalid for an item not shown.
  QModelIndex modelIndexOfItem(std::size_t index) const;

  ThumbnailProvider& thumbnailProvider() const;
  // The items behind the grid's rows.
  ImageItemListModel& photoModel() const { return *model_; }
  const SectionedGridLayout& gridLayout() const { return layout_; }

  // The layout of our own, in place of the list view's, which keeps a rect per item.
  QRect visualRect(const QModelIndex& index) const override;
  QModelIndex indexAt(const QPoint& point) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void doItemsLayout() override;

 signals:
  void selectionIndexesChanged();
  void zoomValueChanged();
  // The item index of the cell.
  void cellWasDoubleClicked(std::size_t index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void updateGeometries() override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;

 private:
  void applyCellSize();
  void relayout();
  void applyPixelEdge();
  void scheduleThumbnailRequests();
  void requestThumbnails();
  // Asks at once instead of on the next turn of the loop, where the grid is shown.
  void requestThumbnailsNow();
  // The rows whose cells meet the viewport, first and last; none when nothing is shown.
  std::optional<std::pair<int, int>> visibleRows() const;
  // Selects those items and makes the first of `current` current, without scrolling.
  void restoreSelection(const std::vector<std::size_t>& indexes, std::optional<std::size_t> current);
  std::optional<std::size_t> currentItemIndex() const;
  int nextItemRow(int row, int step) const;

  std::unique_ptr<ThumbnailProvider> provider_;
  std::unique_ptr<ImageItemListModel> model_;
  std::unique_ptr<ThumbnailDelegate> delegate_;
  SectionedGridLayout layout_;
  QTimer requestTimer_;
  float zoomValue_ = 0.5f;
  // A press on empty space selects what its band covers; in content coordinates.
  std::optional<QPoint> bandStart_;
  QPoint bandEnd_;
};

}  // namespace fotolode::ui
