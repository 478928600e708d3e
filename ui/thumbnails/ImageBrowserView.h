#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <QListView>
#include <QPoint>
#include <QTimer>

namespace fotolode {
class BackupModel;
}

namespace fotolode::ui {

class ImageItemListModel;
class ThumbnailDelegate;
class ThumbnailProvider;

// The grid of photo thumbnails: a QListView in icon mode over the shown backup's photos. Its
// indexes are indexes into that backup's imageItems(), so callers can map a selection straight
// onto the photos. Thumbnails are decoded off the main thread; the cells on screen are asked for
// first and the rest follow by their distance from the screen.
class ImageBrowserView : public QListView {
  Q_OBJECT

 public:
  explicit ImageBrowserView(QWidget* parent = nullptr);
  ~ImageBrowserView() override;

  // Shows that backup's imageItems() in their order; nullptr shows nothing. Meant for a backup
  // whose content is ready: before that, its photo list would be read on this thread. The
  // backup must outlive its time in the view (the catalogue keeps every backup for the run).
  void setBackup(fotolode::BackupModel* backup);
  fotolode::BackupModel* backup() const;

  // Ascending, without repeats.
  std::vector<std::size_t> selectionIndexes() const;
  // Indexes beyond the shown photos are ignored.
  void setSelectionIndexes(const std::vector<std::size_t>& indexes);

  // 0.1 shows the smallest cells, 1.0 cells of about 256 pixels.
  float zoomValue() const;
  virtual void setZoomValue(float zoom);
  // The cell edge a zoom value gives, in device-independent pixels.
  static int cellEdgeForZoom(float zoom);

  // The photo under a point of the viewport, or none on empty space.
  std::optional<std::size_t> indexOfItemAtPoint(QPoint point) const;

  ThumbnailProvider& thumbnailProvider() const;
  // The photos behind the grid's rows.
  ImageItemListModel& photoModel() const { return *model_; }

 signals:
  void selectionIndexesChanged();
  void zoomValueChanged();
  void cellWasDoubleClicked(std::size_t index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyCellSize();
  void spreadCells();
  void applyPixelEdge();
  void scheduleThumbnailRequests();
  void requestThumbnails();
  // The rows whose cells meet the viewport, first and last; none when nothing is shown.
  std::optional<std::pair<int, int>> visibleRows() const;

  std::unique_ptr<ThumbnailProvider> provider_;
  std::unique_ptr<ImageItemListModel> model_;
  std::unique_ptr<ThumbnailDelegate> delegate_;
  QTimer requestTimer_;
  float zoomValue_ = 0.5f;
};

}  // namespace fotolode::ui
