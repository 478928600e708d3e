#include "ui/KLVImageBrowserView.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <QContextMenuEvent>
#include <QDrag>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "items/ImageItem.h"
#include "ui/DragImage.h"
#include "ui/PhotoMimeData.h"
#include "ui/WindowTexts.h"
#include "ui/thumbnails/ImageItemListModel.h"

namespace fotolode::ui {

namespace {

// Without a delegate to ask, the window's own top.
constexpr double kDefaultMaxZoom = 1.0;
// A wheel notch, in the eighths of a degree that wheel events count in.
constexpr double kWheelNotch = 120.0;
// The drag image is a 64-point square with the pointer 16 points in from its corner.
constexpr int kDragImageEdge = 64;
constexpr int kDragHotSpot = 16;

KLVImageBrowserView::DragRunner& dragRunner() {
  static KLVImageBrowserView::DragRunner runner;
  return runner;
}

KLVImageBrowserView::MenuRunner& menuRunner() {
  static KLVImageBrowserView::MenuRunner runner;
  return runner;
}

QPixmap dragImage(const QWidget& view, const QImage& first, std::size_t count) {
  QIcon icon = QIcon::fromTheme(QMimeDatabase().mimeTypeForName(QStringLiteral("image/jpeg")).iconName(),
                                view.style()->standardIcon(QStyle::SP_FileIcon));
  return DragImage::compose(first, icon.pixmap(kDragImageEdge, kDragImageEdge), count, view.devicePixelRatioF());
}

}  // namespace

KLVImageBrowserView::KLVImageBrowserView(QWidget* parent) : ImageBrowserView(parent) {
  photoModel().setMimeDataMaker([this](std::vector<const ImageItem*> items) {
    return new PhotoMimeData(std::move(items), temporaryPhotoFiles_, this);
  });
}

KLVImageBrowserView::~KLVImageBrowserView() = default;

void KLVImageBrowserView::setDragRunner(DragRunner runner) {
  dragRunner() = std::move(runner);
}

void KLVImageBrowserView::mousePressEvent(QMouseEvent* event) {
  dragSelectInProgress_ = !indexOfItemAtPoint(event->position().toPoint()).has_value();
  pressedOnPhoto_ = !dragSelectInProgress_ && event->button() == Qt::LeftButton;
  draggedSincePress_ = false;
  ImageBrowserView::mousePressEvent(event);
}

void KLVImageBrowserView::mouseMoveEvent(QMouseEvent* event) {
  // Movements after the drag, until the release, belong to it: left to the list view they would
  // select by rubber band from the photo pressed.
  if (draggedSincePress_) {
    event->accept();
    return;
  }
  if (dragSelectInProgress_ || !pressedOnPhoto_ || !(event->buttons() & Qt::LeftButton)) {
    ImageBrowserView::mouseMoveEvent(event);
    return;
  }
  // The first movement after a press on a photo starts the drag, however short it is.
  pressedOnPhoto_ = false;
  draggedSincePress_ = true;
  startPromisedFileDrag();
}

void KLVImageBrowserView::mouseReleaseEvent(QMouseEvent* event) {
  dragSelectInProgress_ = false;
  pressedOnPhoto_ = false;
  if (std::exchange(draggedSincePress_, false)) {
    // Not a click: a press on one of several selected photos must not narrow the selection to it.
    setState(NoState);
    event->accept();
    return;
  }
  ImageBrowserView::mouseReleaseEvent(event);
}

void KLVImageBrowserView::keyPressEvent(QKeyEvent* event) {
  // The list view would copy the current cell's name as text; copying photos is the window's.
  if (event->matches(QKeySequence::Copy)) {
    event->ignore();
    return;
  }
  const int key = event->key();
  if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    if (std::optional<std::size_t> item = itemToOpen()) {
      emit openRequested(*item);
      event->accept();
      return;
    }
  }
  ImageBrowserView::keyPressEvent(event);
}

std::optional<std::size_t> KLVImageBrowserView::itemToOpen() const {
  const std::vector<std::size_t> selected = selectionIndexes();
  if (selected.empty()) return std::nullopt;
  const QModelIndex current = currentIndex();
  if (current.isValid() && selectionModel() && selectionModel()->isSelected(current)) {
    if (std::optional<std::size_t> item = photoModel().itemIndexOfRow(current.row())) return item;
  }
  // The first chosen in the grid's order, not the lowest index.
  for (std::size_t item : shownItemIndexes()) {
    if (std::binary_search(selected.begin(), selected.end(), item)) return item;
  }
  return selected.front();
}

void KLVImageBrowserView::setMenuRunner(MenuRunner runner) {
  menuRunner() = std::move(runner);
}

std::unique_ptr<QMenu> KLVImageBrowserView::menuForItem(std::size_t index) {
  auto menu = std::make_unique<QMenu>();
  menu->setObjectName(QStringLiteral("photoMenu"));
  connect(menu->addAction(texts::toQt(texts::kOpenItem)), &QAction::triggered, this,
          [this, index] { emit openRequested(index); });
  menu->addSeparator();
  connect(menu->addAction(texts::toQt(texts::kExportItems)), &QAction::triggered, this,
          [this] { emit exportRequested(); });
  connect(menu->addAction(texts::toQt(texts::kCopyItems)), &QAction::triggered, this, [this] { emit copyRequested(); });
  menu->addSeparator();
  connect(menu->addAction(texts::toQt(texts::kRevealInFinder)), &QAction::triggered, this,
          [this, index] { emit showInFileManagerRequested(index); });
  return menu;
}

void KLVImageBrowserView::contextMenuEvent(QContextMenuEvent* event) {
  // Delivered through the viewport, in its coordinates; from the keyboard, for the current photo.
  std::optional<std::size_t> item;
  if (event->reason() == QContextMenuEvent::Keyboard) item = itemToOpen();
  else item = indexOfItemAtPoint(event->pos());
  if (!item) {
    ImageBrowserView::contextMenuEvent(event);
    return;
  }
  // As in a file manager: a photo outside the selection becomes the selection; inside it, the
  // selection stays, so that Export… and Copy take every photo chosen.
  const std::vector<std::size_t> selected = selectionIndexes();
  if (std::find(selected.begin(), selected.end(), *item) == selected.end()) setSelectionIndexes({*item});
  if (selectionModel()) {
    selectionModel()->setCurrentIndex(modelIndexOfItem(*item), QItemSelectionModel::NoUpdate);
  }
  std::unique_ptr<QMenu> menu = menuForItem(*item);
  if (menuRunner()) menuRunner()(*menu, event->globalPos());
  else menu->exec(event->globalPos());
  event->accept();
}

QMimeData* KLVImageBrowserView::mimeDataForRows(const std::vector<std::size_t>& rows) const {
  return photoModel().mimeDataForItemIndexes(rows);
}

void KLVImageBrowserView::startPromisedFileDrag() {
  itemsInCurrentPromiseDragOperation_.clear();
  std::unique_ptr<QMimeData> carried(mimeDataForRows(selectionIndexes()));
  auto* photos = qobject_cast<PhotoMimeData*>(carried.get());
  if (!photos) return;
  itemsInCurrentPromiseDragOperation_ = photos->items();

  QPointer<QDrag> drag = new QDrag(this);
  drag->setMimeData(carried.release());
  // The first photo in the grid's order, as the drag carries them.
  std::vector<std::size_t> rows = selectionIndexes();
  QImage first;
  if (!rows.empty()) {
    first = model()
                ->index(static_cast<int>(*std::min_element(rows.begin(), rows.end())), 0)
                .data(ImageItemListModel::ThumbnailRole)
                .value<QImage>();
  }
  drag->setPixmap(dragImage(*this, first, photos->items().size()));
  drag->setHotSpot(QPoint(kDragHotSpot, kDragHotSpot));
  if (dragRunner()) {
    dragRunner()(*drag);
    if (drag) drag->deleteLater();
  } else {
    // Not deleted here: the drop's reader asks for the data after exec returns, and the platform
    // (or Qt, where the platform does not) deletes the drag once it is done with it.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
  }
  // The drag took the release: the view must not go on as if the button were still down.
  setState(NoState);
}

std::vector<std::string> KLVImageBrowserView::namesOfPromisedFilesDroppedAtDestination(
    const std::filesystem::path& destination) {
  if (!delegate_) return {};
  return delegate_->imageBrowserExportItemsToDestination(this, itemsInCurrentPromiseDragOperation_, destination);
}

// Zoom

void KLVImageBrowserView::magnifyWithEvent(double magnification, std::optional<QPoint> pointer) {
  const double zoom = zoomValue();
  float next = zoomValue();
  if (magnification > 0) {
    const double top = delegate_ ? delegate_->maxZoom() : kDefaultMaxZoom;
    // Not clipped at the top: the last step of a pinch may end above it.
    if (top > zoom) next = static_cast<float>(zoom + magnification);
  } else if (magnification < 0) {
    next = zoom + magnification > static_cast<double>(kSmallestZoom) ? static_cast<float>(zoom + magnification)
                                                                     : kSmallestZoom;
  }
  zoomPointer_ = pointer;
  setZoomValue(next);
  zoomPointer_.reset();
}

bool KLVImageBrowserView::handleGesture(QEvent* event) {
  if (event->type() != QEvent::NativeGesture) return false;
  auto* gesture = static_cast<QNativeGestureEvent*>(event);
  if (gesture->gestureType() != Qt::ZoomNativeGesture) return false;
  QPoint at = viewport()->mapFromGlobal(gesture->globalPosition().toPoint());
  magnifyWithEvent(gesture->value(), viewport()->rect().contains(at) ? std::optional(at) : std::nullopt);
  event->accept();
  return true;
}

bool KLVImageBrowserView::event(QEvent* event) {
  if (handleGesture(event)) return true;
  return ImageBrowserView::event(event);
}

bool KLVImageBrowserView::viewportEvent(QEvent* event) {
  if (handleGesture(event)) return true;
  return ImageBrowserView::viewportEvent(event);
}

void KLVImageBrowserView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    ImageBrowserView::wheelEvent(event);
    return;
  }
  // Many mice have no pinch: Control and the wheel zoom the same way, a tenth per notch.
  const int delta = event->angleDelta().y();
  if (delta != 0) magnifyWithEvent(delta / kWheelNotch * kZoomStep, event->position().toPoint());
  event->accept();
}

void KLVImageBrowserView::setZoomValue(float zoom) {
  if (zoom == zoomValue()) {
    ImageBrowserView::setZoomValue(zoom);
    return;
  }
  std::optional<ZoomAnchor> anchor = zoomAnchor();
  ImageBrowserView::setZoomValue(zoom);
  if (anchor) keepInPlace(*anchor);
}

std::optional<KLVImageBrowserView::ZoomAnchor> KLVImageBrowserView::zoomAnchor() const {
  if (!model() || !isVisible()) return std::nullopt;
  const QRect screen = viewport()->rect();
  auto anchorAt = [this](int row, QPoint place) -> std::optional<ZoomAnchor> {
    QRect cell = visualRect(modelIndexOfItem(static_cast<std::size_t>(row)));
    if (cell.isEmpty()) return std::nullopt;
    return ZoomAnchor{row,
                      QPointF(static_cast<double>(place.x() - cell.left()) / cell.width(),
                              static_cast<double>(place.y() - cell.top()) / cell.height()),
                      place};
  };
  if (zoomPointer_) {
    if (auto row = indexOfItemAtPoint(*zoomPointer_)) return anchorAt(static_cast<int>(*row), *zoomPointer_);
  }
  for (std::size_t row : selectionIndexes()) {
    QRect cell = visualRect(modelIndexOfItem(row));
    if (cell.intersects(screen)) return anchorAt(static_cast<int>(row), cell.intersected(screen).center());
    if (cell.top() > screen.bottom()) break;
  }
  if (auto row = indexOfItemAtPoint(screen.center())) return anchorAt(static_cast<int>(*row), screen.center());
  return std::nullopt;
}

void KLVImageBrowserView::keepInPlace(const ZoomAnchor& anchor) {
  // Lays the grid out at the new size now, so that the photo's new place is known.
  executeDelayedItemsLayout();
  updateGeometries();
  QRect cell = visualRect(modelIndexOfItem(static_cast<std::size_t>(anchor.row)));
  if (cell.isEmpty()) return;
  const int x = cell.left() + static_cast<int>(std::lround(anchor.fraction.x() * cell.width()));
  const int y = cell.top() + static_cast<int>(std::lround(anchor.fraction.y() * cell.height()));
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - anchor.place.x());
  verticalScrollBar()->setValue(verticalScrollBar()->value() + y - anchor.place.y());
}

}  // namespace fotolode::ui
