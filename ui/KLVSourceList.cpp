/*
 * Draws a spinner or a right-side icon over the source list rows that call for one, and follows
 * the pointer across those icons. A reload asks the data source whether the item is processing and
 * keeps animatingRows_ and the timer in step; a tick turns the spinner and reloads the listed
 * rows, so the question is asked again. Drawing an icon records its rectangle in trackingAreas_,
 * mouse moves test those rectangles to set hoveredRow_, and that row picks the hovering image and
 * turns a press into a notification. An icon must therefore be drawn before it can be hovered or
 * clicked.
 */
#include "ui/KLVSourceList.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include "ui/platform/SourceListModel.h"

namespace fotolode::ui {
namespace {

// The figures of the spinner, each held at the precision it is drawn with.
constexpr float kInnerRadius = 4.32f;
constexpr float kOuterRadius = 7.68f;
constexpr float kLineWidth = 1.28f;
constexpr float kDimGrey = 0.2f;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kSpokeAngle = 0.5235987755982988;

}  // namespace

KLVSourceList::KLVSourceList(QWidget* parent) : SourceListView(parent), timer_(this) {
  timer_.setInterval(kTimerIntervalMs);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &KLVSourceList::animateWithTimer);
}

void KLVSourceList::setDataSource(SourceListDataSource* dataSource) {
  // A data source of another kind leaves this null; the overlay and spinner are then skipped and
  // badge sizes come from the base class.
  klvDataSource_ = dynamic_cast<KLVSourceListDataSource*>(dataSource);
  SourceListView::setDataSource(dataSource);
}

void KLVSourceList::setDelegate(SourceListDelegate* delegate) {
  SourceListView::setDelegate(delegate);
  if (auto* klvDelegate = dynamic_cast<KLVSourceListDelegate*>(delegate)) {
    subscribeDelegate(std::string(kSourceListRightSideIconWasClicked), [klvDelegate](const SourceListNotification& n) {
      klvDelegate->sourceListRightSideIconWasClicked(n);
    });
  }
}

void KLVSourceList::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  SourceListView::drawRow(painter, option, index);
  SourceListItem item = sourceModel().itemForIndex(index);
  const_cast<KLVSourceList*>(this)->drawRowOverlay(*painter, rowForItem(item), item);
}

void KLVSourceList::drawRowOverlay(QPainter& painter, int row, SourceListItem item) {
  if (!item || isGroupItem(item) || !klvDataSource_) return;
  std::optional<bool> hasIcon = klvDataSource_->sourceListItemHasRightSideIcon(*this, item);
  // No answer ends the overlay here, while an answer of false goes on: such a row can still show
  // the spinner or, when not processing, loses its tracking area.
  if (!hasIcon) return;

  // A processing row shows no right-side icon, and its tracking area, if any, stays as it is.
  if (std::find(animatingRows_.begin(), animatingRows_.end(), item) != animatingRows_.end()) {
    drawSpinnerForRow(painter, row);
    return;
  }

  if (*hasIcon) {
    QRect iconRect = rightSideIconRect(rectOfRow(row));
    bool hovered = hoveredRow_ != kNoRow && hoveredRow_ == static_cast<std::uint64_t>(row);
    QPixmap image = hovered ? klvDataSource_->sourceListRightSideHoveringIconForItem(*this, item)
                            : klvDataSource_->sourceListRightSideIconForItem(*this, item);
    if (image.isNull()) return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawPixmap(iconRect, image);
    painter.restore();
    updateTrackingArea(row, iconRect);
  } else if (trackingAreas_.count(row)) {
    removeTrackingArea(row);
    hoveredRow_ = kNoRow;
  }
}

void KLVSourceList::reloadItem(SourceListItem item) {
  // Settles the item's place in animatingRows_ first, as drawing reads that list to choose between
  // spinner and icon.
  updateAnimation(item);
  SourceListView::reloadItem(item);
}

void KLVSourceList::updateAnimation(SourceListItem item) {
  // A data source that does not answer the right-side icon question gets no spinner.
  bool processing = item && !isGroupItem(item) && klvDataSource_ &&
                    klvDataSource_->sourceListItemHasRightSideIcon(*this, item).has_value() &&
                    klvDataSource_->sourceListItemIsProcessing(*this, item).value_or(false);
  auto listed = std::find(animatingRows_.begin(), animatingRows_.end(), item);
  if (processing && listed == animatingRows_.end()) {
    animatingRows_.push_back(item);
    startAnimating();
  } else if (!processing && listed != animatingRows_.end()) {
    animatingRows_.erase(listed);
    if (animatingRows_.empty()) stopAnimating();
  }
}

void KLVSourceList::updateTrackingArea(int row, const QRect& iconRect) {
  auto found = trackingAreas_.find(row);
  if (found != trackingAreas_.end() && found->second == iconRect) return;
  // Removing first also clears pointerInArea_ for this row, so the next move inside the new
  // rectangle counts as a fresh entry.
  if (found != trackingAreas_.end()) removeTrackingArea(row);
  trackingAreas_[row] = iconRect;
}

void KLVSourceList::removeTrackingArea(int row) {
  trackingAreas_.erase(row);
  if (pointerInArea_ == row) pointerInArea_.reset();
}

// For a row 200 wide and 24 high at the origin, the icon's corner is at (174, 3), which leaves 8
// to its right.
QRect KLVSourceList::rightSideIconRect(const QRect& rowRect) {
  int middle = rowRect.top() + rowRect.height() / 2;
  return QRect(rowRect.left() + rowRect.width() - 26, middle - 9, kBadgeEdge, kBadgeEdge);
}

// Rounds to whole twelfths: 1.0 gives 12, 1.05 gives 12.6 and so 13, 1.1 gives 13.2 and again 13.
// The result needs no wrapping, since spinnerSpokes only takes the sine and cosine of its angle.
int KLVSourceList::spinnerOffset(double spinState) {
  return static_cast<int>(std::lround(spinState / (1.0 / 12.0)));
}

double KLVSourceList::spinnerGrey(bool selectedRow, bool applicationActive) {
  return selectedRow && applicationActive ? 1.0 : static_cast<double>(kDimGrey);
}

// The first spoke is opaque and the others trail it counterclockwise on screen, 30 degrees apart,
// as y grows downwards. At rest the offset is 12, so the start is 630 degrees, the same direction
// as 270: straight up. Opacity falls with the square root of k: 1.0 at k = 0, 0.5 at k = 4, about
// 0.17 at k = 11.
std::array<KLVSourceList::Spoke, 12> KLVSourceList::spinnerSpokes(const QRectF& rowRect, double spinState) {
  // In a row 200 wide this is 183, also the middle of the icon's square, so both sit in one
  // column.
  const double cx = rowRect.x() + rowRect.width() - 17;
  const double cy = rowRect.y() + rowRect.height() - 10;
  float theta = static_cast<float>((270 + 30 * spinnerOffset(spinState)) * kDegreesToRadians);
  std::array<Spoke, 12> spokes{};
  for (int k = 0; k < 12; ++k) {
    const double c = std::cos(static_cast<double>(theta));
    const double s = std::sin(static_cast<double>(theta));
    spokes[static_cast<std::size_t>(k)] =
        Spoke{QPointF(cx + static_cast<double>(kInnerRadius) * c, cy + static_cast<double>(kInnerRadius) * s),
              QPointF(cx + static_cast<double>(kOuterRadius) * c, cy + static_cast<double>(kOuterRadius) * s),
              1.0 - 0.25 * std::sqrt(static_cast<double>(k))};
    theta = static_cast<float>(static_cast<double>(theta) - kSpokeAngle);
  }
  return spokes;
}

void KLVSourceList::drawSpinnerForRow(QPainter& painter, int row) const {
  bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
  double grey = spinnerGrey(row >= 0 && row == selectedRow(), active);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const Spoke& spoke : spinnerSpokes(QRectF(rectOfRow(row)), spinState_)) {
    QPen pen(QColor::fromRgbF(static_cast<float>(grey), static_cast<float>(grey), static_cast<float>(grey),
                              static_cast<float>(spoke.alpha)));
    pen.setWidthF(static_cast<double>(kLineWidth));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(spoke.from, spoke.to);
  }
  painter.restore();
}

void KLVSourceList::startAnimating() {
  if (!timer_.isActive()) timer_.start();
}

void KLVSourceList::stopAnimating() {
  timer_.stop();
  spinState_ = kSpinStateAtRest;
}

// Twenty ticks of 0.05 add 1.0, a full turn, which at 50 milliseconds a tick takes about a second.
void KLVSourceList::animateWithTimer() {
  spinState_ += kSpinStep;
  // A row that left the list is asked about no more, so it would keep the timer running.
  std::erase_if(animatingRows_, [this](SourceListItem item) { return rowForItem(item) < 0; });
  if (animatingRows_.empty()) {
    stopAnimating();
    return;
  }
  // Loops over a copy, because reloadItem erases an item from animatingRows_ once it is no longer
  // processing, which would invalidate a loop over the list itself.
  std::vector<SourceListItem> rows = animatingRows_;
  for (SourceListItem item : rows) reloadItem(item);
}

QSize KLVSourceList::badgeSizeForRow(int row) const {
  SourceListItem item = itemAtRow(row);
  if (item && !isGroupItem(item) && klvDataSource_) {
    auto* self = const_cast<KLVSourceList*>(this);
    if (klvDataSource_->sourceListItemHasRightSideIcon(*self, item).value_or(false)) return {kBadgeEdge, kBadgeEdge};
    if (klvDataSource_->sourceListItemIsProcessing(*self, item).value_or(false)) return {kBadgeEdge, kBadgeEdge};
  }
  return SourceListView::badgeSizeForRow(row);
}

void KLVSourceList::mousePressEvent(QMouseEvent* event) {
  int row = rowAtPoint(event->position().toPoint());
  // hoveredRow_ gets a row only through mouseEntered, which mouseMoveEvent calls inside an icon's
  // area, so a match is taken as a click on the icon.
  if (row >= 0 && hoveredRow_ != kNoRow && static_cast<std::uint64_t>(row) == hoveredRow_) {
    postNotification({std::string(kSourceListRightSideIconWasClicked),
                      this,
                      {{QStringLiteral("row"), QVariant::fromValue<qulonglong>(hoveredRow_)}}});
    event->accept();
    return;
  }
  SourceListView::mousePressEvent(event);
}

void KLVSourceList::mouseMoveEvent(QMouseEvent* event) {
  SourceListView::mouseMoveEvent(event);
  QPoint position = event->position().toPoint();
  std::optional<long> under;
  for (const auto& [row, area] : trackingAreas_) {
    if (area.contains(position)) under = row;
  }
  if (under == pointerInArea_) return;
  // When the pointer jumps from one icon to another, the exit must come first: mouseExited clears
  // hoveredRow_ and would wipe out the row just entered.
  if (pointerInArea_) mouseExited();
  pointerInArea_ = under;
  if (under) mouseEntered(position);
}

void KLVSourceList::leaveEvent(QEvent* event) {
  SourceListView::leaveEvent(event);
  if (pointerInArea_) {
    pointerInArea_.reset();
    mouseExited();
  }
}

void KLVSourceList::mouseEntered(QPoint position) {
  int row = rowAtPoint(position);
  hoveredRow_ = row < 0 ? kNoRow : static_cast<std::uint64_t>(row);
  if (row >= 0) reloadItem(itemAtRow(row));
}

void KLVSourceList::mouseExited() {
  std::uint64_t was = hoveredRow_;
  // Cleared before the reload, so that the row is redrawn with its plain icon.
  hoveredRow_ = kNoRow;
  if (was != kNoRow) reloadItem(itemAtRow(static_cast<int>(was)));
}

}  // namespace fotolode::ui
