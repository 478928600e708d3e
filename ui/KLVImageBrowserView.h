#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QPointF>

#include "ui/thumbnails/ImageBrowserView.h"

class QDrag;
class QMenu;
class QMimeData;

namespace fotolode {
class ImageItem;
}

namespace fotolode::ui {

class KLVImageBrowserView;
class TemporaryPhotoFiles;

// What the photo grid asks of the window: to export photos into a folder (a drop of dragged
// photos ends there), and how far it may zoom.
class KLVImageBrowserViewDelegate {
 public:
  virtual ~KLVImageBrowserViewDelegate() = default;
  // Queues the photos' export and answers their file names at once.
  virtual std::vector<std::string> imageBrowserExportItemsToDestination(KLVImageBrowserView* browser,
                                                                        const std::vector<const ImageItem*>& items,
                                                                        const std::filesystem::path& destination) = 0;
  virtual double maxZoom() const = 0;
};

// The window's photo grid. A press on empty space begins a rubber-band selection; a press on a
// photo makes the next movement a drag of every selected photo, as files, to wherever the person
// drops them. A pinch, Control with the wheel, and the zoom commands change the zoom within the
// pinch's limits, and a change of zoom keeps the photo being looked at where it was.
class KLVImageBrowserView : public ImageBrowserView {
  Q_OBJECT

 public:
  // Runs a drag to its end; the default is QDrag::exec offering a copy. Tests give their own,
  // since a screen-less platform ends every drag at once.
  using DragRunner = std::function<void(QDrag&)>;

  static constexpr double kZoomStep = 0.1;
  static constexpr float kSmallestZoom = 0.1f;

  explicit KLVImageBrowserView(QWidget* parent = nullptr);
  ~KLVImageBrowserView() override;

  KLVImageBrowserViewDelegate* delegate() const { return delegate_; }
  void setDelegate(KLVImageBrowserViewDelegate* delegate) { delegate_ = delegate; }

  bool dragSelectInProgress() const { return dragSelectInProgress_; }
  // The photos of the latest file drag, in ascending index order.
  const std::vector<const ImageItem*>& itemsInCurrentPromiseDragOperation() const {
    return itemsInCurrentPromiseDragOperation_;
  }
  // Where the files of drags and of the clipboard are written out; they go with the last owner.
  // Without them, photos leave the grid as images only.
  const std::shared_ptr<TemporaryPhotoFiles>& temporaryPhotoFiles() const { return temporaryPhotoFiles_; }
  void setTemporaryPhotoFiles(std::shared_ptr<TemporaryPhotoFiles> files) { temporaryPhotoFiles_ = std::move(files); }
  // The data that carries the items at those item indexes out of the grid, to a drag or the clipboard;
  // none when the rows hold no photo. The caller owns it.
  QMimeData* mimeDataForRows(const std::vector<std::size_t>& rows) const;

  // The photos of the current drag were dropped on that folder: the delegate exports them there
  // and its names are the answer; nothing without a delegate.
  std::vector<std::string> namesOfPromisedFilesDroppedAtDestination(const std::filesystem::path& destination);

  // Changes the zoom by m: it grows only while below the delegate's maxZoom (and may end above
  // it), and never shrinks below 0.1. The photo under `pointer` (in the viewport) stays there.
  void magnifyWithEvent(double magnification, std::optional<QPoint> pointer = std::nullopt);

  // Keeps the photo under the pointer of a zoom, or else the first selected one on screen, or
  // else the one in the middle of the screen, where it was.
  void setZoomValue(float zoom) override;

  static void setDragRunner(DragRunner runner);

  // Shows a context menu where the pointer is; the default is QMenu::exec. Tests give their own.
  using MenuRunner = std::function<void(QMenu&, QPoint globalPosition)>;
  static void setMenuRunner(MenuRunner runner);
  // The menu of the photo at that index: Open, Export…, Copy and Show in File Manager, each of
  // which the window answers through the signals below. The caller owns it.
  std::unique_ptr<QMenu> menuForItem(std::size_t index);
  // The item Space or Enter opens: the current one where it is selected, else the first selected.
  std::optional<std::size_t> itemToOpen() const;

 signals:
  void openRequested(std::size_t itemIndex);
  void exportRequested();
  void copyRequested();
  void showInFileManagerRequested(std::size_t itemIndex);

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // A photo and the point of it that is to stay at `place` in the viewport.
  struct ZoomAnchor {
    int row;
    QPointF fraction;
    QPoint place;
  };

  bool handleGesture(QEvent* event);
  void startPromisedFileDrag();
  std::optional<ZoomAnchor> zoomAnchor() const;
  void keepInPlace(const ZoomAnchor& anchor);

  KLVImageBrowserViewDelegate* delegate_ = nullptr;
  bool dragSelectInProgress_ = false;
  // A press on a photo whose drag has not begun yet.
  bool pressedOnPhoto_ = false;
  // The press has become a drag; its release, should the platform still deliver one, is the drag's.
  bool draggedSincePress_ = false;
  std::vector<const ImageItem*> itemsInCurrentPromiseDragOperation_;
  std::shared_ptr<TemporaryPhotoFiles> temporaryPhotoFiles_;
  std::optional<QPoint> zoomPointer_;
};

}  // namespace fotolode::ui
