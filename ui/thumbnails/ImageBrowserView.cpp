#include "ui/thumbnails/ImageBrowserView.h"

#include <algorithm>
#include <cmath>

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>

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
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionRectVisible(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(delegate_.get());
  setModel(model_.get());

  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ImageBrowserView::selectionIndexesChanged);
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit cellWasDoubleClicked(static_cast<std::size_t>(index.row()));
  });
  connect(model_.get(), &QAbstractItemModel::modelReset, this, &ImageBrowserView::scheduleThumbnailRequests);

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
  if (hadSelection) emit selectionIndexesChanged();
}

fotolode::BackupModel* ImageBrowserView::backup() const {
  return model_->backup();
}

ThumbnailProvider& ImageBrowserView::thumbnailProvider() const {
  return *provider_;
}

std::vector<std::size_t> ImageBrowserView::selectionIndexes() const {
  std::vector<std::size_t> indexes;
  if (!selectionModel()) return indexes;
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  indexes.reserve(static_cast<std::size_t>(selected.size()));
  for (const QModelIndex& index : selected) {
    if (index.isValid()) indexes.push_back(static_cast<std::size_t>(index.row()));
  }
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  return indexes;
}

void ImageBrowserView::setSelectionIndexes(const std::vector<std::size_t>& indexes) {
  std::vector<std::size_t> rows;
  const auto count = static_cast<std::size_t>(model_->rowCount());
  std::copy_if(indexes.begin(), indexes.end(), std::back_inserter(rows), [count](std::size_t i) { return i < count; });
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Runs of neighbours become one range each, so selecting all of a large backup stays cheap.
  QItemSelection selection;
  for (std::size_t start = 0; start < rows.size();) {
    std::size_t end = start;
    while (end + 1 < rows.size() && rows[end + 1] == rows[end] + 1) ++end;
    selection.select(model_->index(static_cast<int>(rows[start])), model_->index(static_cast<int>(rows[end])));
    start = end + 1;
  }
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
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
  const QModelIndex index = indexAt(point);
  if (!index.isValid()) return std::nullopt;
  return static_cast<std::size_t>(index.row());
}

void ImageBrowserView::resizeEvent(QResizeEvent* event) {
  spreadCells();
  QListView::resizeEvent(event);
  scheduleThumbnailRequests();
}

void ImageBrowserView::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  scheduleThumbnailRequests();
}

void ImageBrowserView::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  scheduleThumbnailRequests();
}

void ImageBrowserView::applyCellSize() {
  const int edge = cellEdgeForZoom(zoomValue_);
  const int lineHeight = fontMetrics().height();
  const QSize cell(edge, edge + lineHeight + ThumbnailDelegate::kMargin);
  delegate_->setCellSize(cell);
  spreadCells();
  scheduleThumbnailRequests();
}

// Shares a row's spare width out among its cells (the view centres each cell in its share), so
// that the grid fills the view instead of leaving a strip on the right. Counted as if the scroll bar were always there,
// so that its coming and going cannot change the column count and lay the grid out back and forth.
void ImageBrowserView::spreadCells() {
  const QSize cell = delegate_->cellSize();
  // As QListView itself lays out: the largest viewport, less a scroll bar and its spacing.
  int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
  if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)) {
    scrollBar += style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this) + 2 * frameWidth();
  }
  const int available = std::max(cell.width(), maximumViewportSize().width() - scrollBar - 2 * spacing() - 1);
  const int columns = std::max(1, available / cell.width());
  const QSize grid(std::max(cell.width(), available / columns), cell.height());
  if (grid != gridSize()) setGridSize(grid);
}

void ImageBrowserView::applyPixelEdge() {
  const int imageEdge = ThumbnailDelegate::imageRect(QRect(QPoint(0, 0), delegate_->cellSize())).width();
  provider_->setPixelEdge(static_cast<int>(std::ceil(imageEdge * devicePixelRatioF())));
}

void ImageBrowserView::scheduleThumbnailRequests() {
  if (!requestTimer_.isActive()) requestTimer_.start();
}

std::optional<std::pair<int, int>> ImageBrowserView::visibleRows() const {
  const int count = model_->rowCount();
  if (count == 0 || !isVisible()) return std::nullopt;
  const int height = viewport()->height();
  // Rows run left to right, top to bottom: a cell's top never decreases with its row.
  auto firstRowWhere = [&](auto&& test) {
    int low = 0;
    int high = count;
    while (low < high) {
      const int middle = low + (high - low) / 2;
      if (test(visualRect(model_->index(middle)))) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  };
  const int first = firstRowWhere([](const QRect& r) { return r.bottom() >= 0; });
  const int past = firstRowWhere([height](const QRect& r) { return r.top() >= height; });
  if (first >= past) return std::nullopt;
  return std::pair{first, past - 1};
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
  auto want = [&](int row) { wanted.push_back({model_->item(row), row}); };
  for (int row = first; row <= last; ++row) want(row);
  // The rest by their distance from the screen, below before above at equal distance.
  qint64 added = 0;
  for (int distance = 1; added < ahead && (last + distance < count || first - distance >= 0); ++distance) {
    if (last + distance < count) {
      want(last + distance);
      ++added;
    }
    if (added < ahead && first - distance >= 0) {
      want(first - distance);
      ++added;
    }
  }
  provider_->request(wanted);
}

}  // namespace fotolode::ui
