#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <QPixmap>
#include <QPointF>
#include <QTimer>

#include "ui/platform/SourceListDataSource.h"
#include "ui/platform/SourceListDelegate.h"
#include "ui/platform/SourceListView.h"

namespace fotolode::ui {

class KLVSourceList;

// Posted by the list when a row's right-side icon is clicked; userInfo "row" holds the row.
inline constexpr std::string_view kSourceListRightSideIconWasClicked = "KLVSourceListRightSideIconWasClicked";

// The list's own questions. A question answered with none counts as not answered.
class KLVSourceListDataSource : public SourceListDataSource {
 public:
  virtual std::optional<bool> sourceListItemIsProcessing(KLVSourceList&, SourceListItem) { return std::nullopt; }
  virtual std::optional<bool> sourceListItemHasRightSideIcon(KLVSourceList&, SourceListItem) { return std::nullopt; }
  virtual QPixmap sourceListRightSideIconForItem(KLVSourceList&, SourceListItem) { return {}; }
  virtual QPixmap sourceListRightSideHoveringIconForItem(KLVSourceList&, SourceListItem) { return {}; }
};

class KLVSourceListDelegate : public SourceListDelegate {
 public:
  virtual void sourceListRightSideIconWasClicked(const SourceListNotification&) {}
};

// The source list of the window: a turning spinner at the right end of every row whose item is
// processing, and an optional right-side icon that swaps its image under the pointer and, when
// clicked, posts a notification instead of selecting the row. Whoever changes an item's
// processing state reloads its row; the list then asks again, and its one timer runs while any
// row is processing. Drawing only shows what the list already knows.
class KLVSourceList : public SourceListView {
  Q_OBJECT

 public:
  static constexpr std::uint64_t kNoRow = std::numeric_limits<std::uint64_t>::max();
  static constexpr int kTimerIntervalMs = 50;
  static constexpr double kSpinStep = 0.05;
  static constexpr double kSpinStateAtRest = 1.0;
  static constexpr int kBadgeEdge = 18;

  // One spoke of the spinner: where its stroke starts and ends, and how opaque it is.
  struct Spoke {
    QPointF from;
    QPointF to;
    double alpha;
  };

  explicit KLVSourceList(QWidget* parent = nullptr);

  void setDataSource(SourceListDataSource* dataSource) override;
  void setDelegate(SourceListDelegate* delegate) override;

  // Asks whether the item is processing, and keeps the spinner timer in step with the answer.
  void reloadItem(SourceListItem item) override;

  void drawSpinnerForRow(QPainter& painter, int row) const;
  void startAnimating();
  void stopAnimating();
  void animateWithTimer();
  QSize badgeSizeForRow(int row) const override;

  double spinState() const { return spinState_; }
  bool isAnimating() const { return timer_.isActive(); }
  const std::vector<SourceListItem>& animatingRows() const { return animatingRows_; }
  std::uint64_t hoveredRow() const { return hoveredRow_; }
  const std::map<long, QRect>& trackingAreas() const { return trackingAreas_; }

  // The spinner's geometry, apart from any painter.
  static int spinnerOffset(double spinState);
  static double spinnerGrey(bool selectedRow, bool applicationActive);
  static std::array<Spoke, 12> spinnerSpokes(const QRectF& rowRect, double spinState);
  static QRect rightSideIconRect(const QRect& rowRect);

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

  // The pointer came into, or went out of, a right-side icon's area.
  virtual void mouseEntered(QPoint position);
  virtual void mouseExited();

 private:
  // Drawing moves the right-side icon's tracking areas, which follow where the icon was drawn,
  // though Qt draws through a const function; they are the view's drawing state, not its content.
  void drawRowOverlay(QPainter& painter, int row, SourceListItem item);
  void updateAnimation(SourceListItem item);
  void updateTrackingArea(int row, const QRect& iconRect);
  void removeTrackingArea(int row);

  KLVSourceListDataSource* klvDataSource_ = nullptr;
  std::uint64_t hoveredRow_ = kNoRow;
  std::map<long, QRect> trackingAreas_;
  std::optional<long> pointerInArea_;
  double spinState_ = kSpinStateAtRest;
  std::vector<SourceListItem> animatingRows_;
  // A child of the view: no tick outlives it.
  QTimer timer_;
};

}  // namespace fotolode::ui
