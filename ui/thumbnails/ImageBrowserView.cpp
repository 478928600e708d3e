#include "ui/thumbnails/ImageBrowserView.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionRubberBand>

#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "ui/thumbnails/ImageItemListModel.h"
#include "ui/thumbnails/ThumbnailDelegate.h"
#include "ui/thumbnails/ThumbnailProvider.h"

namespace fotolode::ui {

namespace {

constexpr float kSmallestZoom = 0.1f;
constexpr float kLargestCellZoom = 1.5f;
constexpr qint64 kScreensAhead = 6;

}  // namespace

ImageBrowserView::ImageBrowserView(QWidget* parent)
    : QListView(parent),
      provider_(std::make_unique<ThumbnailProvider>()),
      model_(std::make_unique<ImageItemListModel>(*provider_)),
      delegate_(std::make_unique<ThumbnailDelegate>()) {
  setViewMode(QListView::IconMode);
  setMovement(QListView::Static);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setUniformItemSizes(true);
  setResizeMode(QListView::Adjust);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionRectVisible(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(delegate_.get());
  setModel(model_.get());

  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ImageBrowserView::selectionIndexesChanged);
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    if (auto item = model_->itemIndexOfRow(index.row())) emit cellWasDoubleClicked(*item);
  });
  connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] {
    relayout();
    scheduleThumbnailRequests();
  });

  // Coalesces the bursts of scroll and resize events into one request per turn of the loop.
  requestTimer_.setSingleShot(true);
  requestTimer_.setInterval(0);
  connect(&requestTimer_, &QTimer::timeout, this, &ImageBrowserView::requestThumbnails);

  applyCellSize();
}

ImageBrowserView::~ImageBrowserView() {
  provider_->cancelAll();
  provider_->waitForDone();
  // The base class outlives our members; let it forget them first.
  setModel(nullptr);
  setItemDelegate(nullptr);
}

void ImageBrowserView::setBackup(fotolode::BackupModel* backup) {
  const bool hadSelection = selectionModel() && selectionModel()->hasSelection();
  provider_->cancelAll();
  if (backup != model_->backup()) provider_->clear();
  model_->setBackup(backup);
  verticalScrollBar()->setValue(0);
  requestThumbnailsNow();
  if (hadSelection) emit selectionIndexesChanged();
}

void ImageBrowserView::setItems(std::vector<const ImageItem*> items, std::vector<bool> onlyInOlderBackups) {
  const bool hadSelection = selectionModel() && selectionModel()->hasSelection();
  provider_->cancelAll();
  // Another list may hold other photos under the same unique paths (those of another backup).
  provider_->clear();
  model_->setItems(std::move(items), std::move(onlyInOlderBackups));
  verticalScrollBar()->setValue(0);
  requestThumbnailsNow();
  if (hadSelection) emit selectionIndexesChanged();
}

fotolode::BackupModel* ImageBrowserView::backup() const {
  return model_->backup();
}

void ImageBrowserView::refreshBackup() {
  BackupModel* backup = model_->backup();
  if (!backup) return;
  // The items are built anew: the same items are found again by their unique paths.
  std::vector<std::string> selected;
  for (std::size_t index : selectionIndexes()) {
    if (const ImageItem* item = model_->itemAtIndex(index)) selected.push_back(item->imageUID());
  }
  std::optional<std::string> current;
  if (auto index = currentItemIndex()) {
    if (const ImageItem* item = model_->itemAtIndex(*index)) current = item->imageUID();
  }
  const int scrolled = verticalScrollBar()->value();
  const QSignalBlocker quiet(selectionModel());
  model_->setBackup(backup);
  std::unordered_map<std::string, std::size_t> byPath;
  byPath.reserve(model_->itemCount());
  for (std::size_t index = 0; index < model_->itemCount(); ++index) {
    byPath.emplace(model_->itemAtIndex(index)->imageUID(), index);
  }
  std::vector<std::size_t> indexes;
  for (const std::string& path : selected) {
    if (auto found = byPath.find(path); found != byPath.end()) indexes.push_back(found->second);
  }
  std::optional<std::size_t> currentIndex;
  if (current) {
    if (auto found = byPath.find(*current); found != byPath.end()) currentIndex = found->second;
  }
  restoreSelection(indexes, currentIndex);
  verticalScrollBar()->setValue(scrolled);
  if (currentIndex) scrollTo(modelIndexOfItem(*currentIndex));
  emit selectionIndexesChanged();
}

void ImageBrowserView::setQuery(const ItemQuery& query) {
  if (query == model_->query()) return;
  const std::vector<std::size_t> selected = selectionIndexes();
  const std::optional<std::size_t> current = currentItemIndex();
  {
    const QSignalBlocker quiet(selectionModel());
    model_->setQuery(query);
    verticalScrollBar()->setValue(0);
    restoreSelection(selected, current);
  }
  if (current && model_->rowOfItemIndex(*current)) scrollTo(modelIndexOfItem(*current));
  emit selectionIndexesChanged();
}

const ItemQuery& ImageBrowserView::query() const {
  return model_->query();
}

std::optional<std::size_t> ImageBrowserView::currentItemIndex() const {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return std::nullopt;
  return model_->itemIndexOfRow(current.row());
}

void ImageBrowserView::restoreSelection(const std::vector<std::size_t>& indexes, std::optional<std::size_t> current) {
  if (current) {
    const QModelIndex index = modelIndexOfItem(*current);
    if (index.isValid()) selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  }
  setSelectionIndexes(indexes);
}

ThumbnailProvider& ImageBrowserView::thumbnailProvider() const {
  return *provider_;
}

QModelIndex ImageBrowserView::modelIndexOfItem(std::size_t index) const {
  const std::optional<int> row = model_->rowOfItemIndex(index);
  return row ? model_->index(*row) : QModelIndex();
}

std::vector<std::size_t> ImageBrowserView::selectionIndexes() const {
  std::vector<std::size_t> indexes;
  if (!selectionModel()) return indexes;
  // From the ranges, not one model index per row: selecting all of a large backup stays cheap.
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    if (!range.isValid() || range.model() != model_.get()) continue;
    for (int row = range.top(); row <= range.bottom(); ++row) {
      if (auto item = model_->itemIndexOfRow(row)) indexes.push_back(*item);
    }
  }
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  return indexes;
}

void ImageBrowserView::setSelectionIndexes(const std::vector<std::size_t>& indexes) {
  std::vector<int> rows;
  rows.reserve(indexes.size());
  for (std::size_t index : indexes) {
    if (auto row = model_->rowOfItemIndex(index)) rows.push_back(*row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Runs of neighbours become one range each, so selecting all of a large backup stays cheap.
  QItemSelection selection;
  for (std::size_t start = 0; start < rows.size();) {
    std::size_t end = start;
    while (end + 1 < rows.size() && rows[end + 1] == rows[end] + 1) ++end;
    selection.select(model_->index(rows[start]), model_->index(rows[end]));
    start = end + 1;
  }
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

std::vector<std::size_t> ImageBrowserView::shownItemIndexes() const {
  return model_->sections().shown();
}

void ImageBrowserView::revealItemIndex(std::size_t index) {
  const QModelIndex row = modelIndexOfItem(index);
  if (!row.isValid()) return;
  selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
  scrollTo(row);
}

float ImageBrowserView::zoomValue() const {
  return zoomValue_;
}

void ImageBrowserView::setZoomValue(float zoom) {
  if (!std::isfinite(zoom) || zoom == zoomValue_) return;
  zoomValue_ = zoom;
  applyCellSize();
  emit zoomValueChanged();
}

int ImageBrowserView::cellEdgeForZoom(float zoom) {
  // 0.3 gives about 110 pixels and 1.0 about 256: small zooms still show a recognisable photo.
  const float clamped = std::clamp(zoom, kSmallestZoom, kLargestCellZoom);
  return static_cast<int>(std::lround(48.0f + 208.0f * clamped));
}

std::optional<std::size_t> ImageBrowserView::indexOfItemAtPoint(QPoint point) const {
  const std::optional<int> row = layout_.rowAt(point + QPoint(horizontalOffset(), verticalOffset()));
  if (!row) return std::nullopt;
  return model_->itemIndexOfRow(*row);
}

QRect ImageBrowserView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model_.get()) return {};
  return layout_.rectOfRow(index.row()).translated(-horizontalOffset(), -verticalOffset());
}

QModelIndex ImageBrowserView::indexAt(const QPoint& point) const {
  // Items only: a header is read, never pressed, selected or made current.
  const std::optional<int> row = layout_.rowAt(point + QPoint(horizontalOffset(), verticalOffset()));
  if (!row || model_->sections().isHeader(*row)) return {};
  return model_->index(*row);
}

void ImageBrowserView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || index.model() != model_.get()) return;
  const QRect rect = layout_.rectOfRow(index.row());
  // The month's header stays over the top of the screen: an item just under it is hidden.
  const int covered = model_->sections().isHeader(index.row()) ? 0 : layout_.headerHeight();
  const int height = viewport()->height();
  const int offset = verticalOffset();
  int value = offset;
  switch (hint) {
    case EnsureVisible:
      if (rect.top() < offset + covered) value = rect.top() - covered;
      else if (rect.bottom() >= offset + height) value = rect.bottom() - height + 1;
      break;
    case PositionAtTop:
      value = rect.top() - covered;
      break;
    case PositionAtBottom:
      value = rect.bottom() - height + 1;
      break;
    case PositionAtCenter:
      value = rect.center().y() - height / 2;
      break;
  }
  verticalScrollBar()->setValue(value);
}

void ImageBrowserView::doItemsLayout() {
  relayout();
  // Not the list view's layout, which walks every row: ours is already there.
  QAbstractItemView::doItemsLayout();
}

void ImageBrowserView::relayout() {
  const QSize cell = delegate_->cellSize();
  // As the list view itself lays out: the largest viewport, less a scroll bar, counted as if it
  // were always there so that its coming and going cannot change the column count.
  int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
  if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)) {
    scrollBar += style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this) + 2 * frameWidth();
  }
  const int width = std::max(cell.width(), maximumViewportSize().width() - scrollBar - 1);
  layout_.layOut(model_->sections(), width, cell, ThumbnailDelegate::headerHeight(fontMetrics().height()));
  updateGeometries();
  viewport()->update();
}

void ImageBrowserView::updateGeometries() {
  const int height = viewport()->height();
  verticalScrollBar()->setPageStep(std::max(1, height));
  verticalScrollBar()->setSingleStep(std::max(1, layout_.cellSize().height() / 4));
  verticalScrollBar()->setRange(0, std::max(0, layout_.contentHeight() - height));
  horizontalScrollBar()->setRange(0, 0);
  // Not the list view's, which sizes the bars from its own layout.
  QAbstractItemView::updateGeometries();
}

int ImageBrowserView::horizontalOffset() const {
  return 0;
}

int ImageBrowserView::verticalOffset() const {
  return verticalScrollBar()->value();
}

bool ImageBrowserView::isIndexHidden(const QModelIndex&) const {
  return false;
}

int ImageBrowserView::nextItemRow(int row, int step) const {
  const int count = model_->rowCount();
  for (int next = row + step; next >= 0 && next < count; next += step) {
    if (!model_->sections().isHeader(next)) return next;
  }
  return row;
}

QModelIndex ImageBrowserView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int count = model_->rowCount();
  if (count == 0) return {};
  const QModelIndex current = currentIndex();
  const int first = nextItemRow(-1, 1);
  if (!current.isValid() || model_->sections().isHeader(current.row())) {
    return first >= 0 && first < count ? model_->index(first) : QModelIndex();
  }
  const int row = current.row();
  const int lines = std::max(1, viewport()->height() / std::max(1, layout_.cellSize().height()));
  std::optional<int> next;
  switch (action) {
    case MoveLeft:
    case MovePrevious:
      next = nextItemRow(row, -1);
      break;
    case MoveRight:
    case MoveNext:
      next = nextItemRow(row, 1);
      break;
    case MoveUp:
      next = layout_.rowOnLine(row, -1);
      break;
    case MoveDown:
      next = layout_.rowOnLine(row, 1);
      break;
    case MovePageUp:
      next = layout_.rowOnLine(row, -lines);
      if (!next) next = first;
      break;
    case MovePageDown:
      next = layout_.rowOnLine(row, lines);
      if (!next) next = nextItemRow(count, -1);
      break;
    case MoveHome:
      next = first;
      break;
    case MoveEnd:
      next = nextItemRow(count, -1);
      break;
  }
  if (!next || *next < 0 || *next >= count) return current;
  return model_->index(*next);
}

void ImageBrowserView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  const QPoint offset(horizontalOffset(), verticalOffset());
  QItemSelection selection;
  if (bandStart_) {
    // A band selects the cells it meets.
    const QRect band = rect.normalized().translated(offset);
    if (auto rows = layout_.rowsBetween(band.top(), band.bottom())) {
      int runStart = -1;
      for (int row = rows->first; row <= rows->second + 1; ++row) {
        const bool in =
            row <= rows->second && !model_->sections().isHeader(row) && layout_.rectOfRow(row).intersects(band);
        if (in && runStart < 0) runStart = row;
        if (!in && runStart >= 0) {
          selection.select(model_->index(runStart), model_->index(row - 1));
          runStart = -1;
        }
      }
    }
  } else {
    // A click, or Shift with a click: every item from the one at the start of the rect to the one
    // at its end, in the grid's order.
    auto rowNear = [this](QPoint point) -> std::optional<int> {
      if (auto row = layout_.rowAt(point)) return row;
      if (auto rows = layout_.rowsBetween(point.y(), point.y())) return rows->first;
      return std::nullopt;
    };
    const std::optional<int> from = rowNear(rect.topLeft() + offset);
    const std::optional<int> to = rowNear(rect.bottomRight() + offset);
    if (from && to) {
      // Headers inside the range are not selectable, and selected nothing.
      selection.select(model_->index(std::min(*from, *to)), model_->index(std::max(*from, *to)));
    }
  }
  selectionModel()->select(selection, command);
}

QRegion ImageBrowserView::visualRegionForSelection(const QItemSelection& selection) const {
  // Only cells on screen can change on screen: the whole screen costs a repaint of those.
  return selection.isEmpty() ? QRegion() : QRegion(viewport()->rect());
}

void ImageBrowserView::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  bandStart_.reset();
  if (event->button() == Qt::LeftButton && !indexAt(point).isValid()) {
    bandStart_ = point + QPoint(horizontalOffset(), verticalOffset());
    bandEnd_ = *bandStart_;
  }
  QListView::mousePressEvent(event);
}

void ImageBrowserView::mouseMoveEvent(QMouseEvent* event) {
  if (bandStart_) {
    bandEnd_ = event->position().toPoint() + QPoint(horizontalOffset(), verticalOffset());
    viewport()->update();
  }
  QListView::mouseMoveEvent(event);
}

void ImageBrowserView::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  if (bandStart_) viewport()->update();
  bandStart_.reset();
}

void ImageBrowserView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  const int offset = verticalOffset();
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QStyle::State base = option.state;
  const QModelIndex current = currentIndex();
  const bool focused = hasFocus();
  if (auto rows = layout_.rowsBetween(area.top() + offset, area.bottom() + offset)) {
    for (int row = rows->first; row <= rows->second; ++row) {
      const QModelIndex index = model_->index(row);
      option.rect = visualRect(index);
      if (!option.rect.intersects(area)) continue;
      option.state = base;
      if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
      if (focused && index == current) option.state |= QStyle::State_HasFocus;
      delegate_->paint(&painter, option, index);
    }
  }
  // The month at the top of the screen keeps its header there, until the next month's header
  // pushes it away.
  const GridSections& sections = model_->sections();
  if (sections.hasHeaders() && layout_.sectionCount() > 0) {
    const std::size_t section = layout_.sectionAt(offset);
    if (layout_.sectionTop(section) < offset) {
      int top = 0;
      if (section + 1 < layout_.sectionCount()) {
        top = std::min(0, layout_.sectionTop(section + 1) - offset - layout_.headerHeight());
      }
      const QRect header(0, top, viewport()->width(), layout_.headerHeight());
      if (header.intersects(area)) {
        ThumbnailDelegate::paintHeader(&painter, header, model_->sectionTitle(section), option.font, option.palette);
      }
    }
  }
  if (bandStart_ && state() == DragSelectingState && *bandStart_ != bandEnd_) {
    QStyleOptionRubberBand band;
    band.initFrom(this);
    band.shape = QRubberBand::Rectangle;
    band.opaque = false;
    band.rect = QRect(*bandStart_, bandEnd_).normalized().translated(0, -offset);
    painter.save();
    style()->drawControl(QStyle::CE_RubberBand, &band, &painter);
    painter.restore();
  }
}

void ImageBrowserView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  relayout();
  scheduleThumbnailRequests();
}

void ImageBrowserView::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  // The pixels moved carry the header that stays at the top along with them: draw it again, and
  // where its moved copy landed.
  if (layout_.headerHeight() > 0) {
    viewport()->update(QRect(0, 0, viewport()->width(), layout_.headerHeight() + std::abs(dy)));
  }
  scheduleThumbnailRequests();
}

void ImageBrowserView::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  relayout();
  scheduleThumbnailRequests();
}

void ImageBrowserView::applyCellSize() {
  const int edge = cellEdgeForZoom(zoomValue_);
  const int lineHeight = fontMetrics().height();
  const QSize cell(edge, edge + lineHeight + ThumbnailDelegate::kMargin);
  delegate_->setCellSize(cell);
  relayout();
  scheduleThumbnailRequests();
}

void ImageBrowserView::applyPixelEdge() {
  const int imageEdge = ThumbnailDelegate::imageRect(QRect(QPoint(0, 0), delegate_->cellSize())).width();
  provider_->setPixelEdge(static_cast<int>(std::ceil(imageEdge * devicePixelRatioF())));
}

void ImageBrowserView::scheduleThumbnailRequests() {
  if (!requestTimer_.isActive()) requestTimer_.start();
}

void ImageBrowserView::requestThumbnailsNow() {
  // A new list is laid out by now; asking at once spares the first screen a turn of the loop,
  // and the tiles the disk keeps are drawn by the first paint.
  if (!isVisible()) return;
  requestTimer_.stop();
  requestThumbnails();
}

std::optional<std::pair<int, int>> ImageBrowserView::visibleRows() const {
  if (model_->rowCount() == 0 || !isVisible()) return std::nullopt;
  const int offset = verticalOffset();
  return layout_.rowsBetween(offset, offset + viewport()->height() - 1);
}

void ImageBrowserView::requestThumbnails() {
  // Asked each time, since the window may have moved to a screen of another pixel ratio.
  applyPixelEdge();
  const auto rows = visibleRows();
  if (!rows) {
    provider_->cancelAll();
    return;
  }
  const auto [first, last] = *rows;
  const int count = model_->rowCount();
  // Beyond the screen, a few screens' worth in each direction, and never more than half the
  // budget holds: asking for more would evict the very thumbnails on screen, decode photos nobody
  // is near, and make every scroll step pay for rebuilding a long queue.
  const qint64 edge = provider_->pixelEdge();
  const qint64 onScreen = last - first + 1;
  const qint64 ahead = std::min(kScreensAhead * onScreen, provider_->budgetBytes() / 2 / (edge * edge * 4));
  std::vector<ThumbnailRequest> wanted;
  wanted.reserve(static_cast<std::size_t>(last - first + 1 + ahead));
  // Headers have no thumbnail.
  auto want = [&](int row, bool shown) {
    if (const ImageItem* item = model_->item(row)) wanted.push_back({item, row, shown});
  };
  for (int row = first; row <= last; ++row) want(row, true);
  // The rest by their distance from the screen, below before above at equal distance.
  qint64 added = 0;
  for (int distance = 1; added < ahead && (last + distance < count || first - distance >= 0); ++distance) {
    if (last + distance < count) {
      want(last + distance, false);
      ++added;
    }
    if (added < ahead && first - distance >= 0) {
      want(first - distance, false);
      ++added;
    }
  }
  provider_->request(wanted);
}

}  // namespace fotolode::ui
