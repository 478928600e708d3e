/*
 * Shows a bar and a cancel button in a widget that hides and shows itself as setProgress is
 * called. A click on the button is only passed on as cancelRequested; the widget stays visible
 * until a total of 0 is reported.
 */
#include "ui/ExportProgress.h"

#include <algorithm>
#include <limits>

#include <QHBoxLayout>
#include <QProgressBar>
#include <QToolButton>

namespace fotolode::ui {

ExportProgress::ExportProgress(const Texts& texts, QWidget* parent)
    : QWidget(parent), bar_(new QProgressBar(this)), cancel_(new QToolButton(this)) {
  setObjectName(QStringLiteral("exportProgressRoom"));
  auto* layout = new QHBoxLayout(this);  // owned by this
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  bar_->setObjectName(QStringLiteral("exportProgress"));
  bar_->setAccessibleName(texts.progressName);
  bar_->setTextVisible(false);
  bar_->setMaximumSize(120, 12);
  // A range of 0 to 0 would turn the bar into a busy indicator.
  bar_->setRange(0, 1);
  cancel_->setObjectName(QStringLiteral("cancelExport"));
  cancel_->setText(texts.cancel);
  cancel_->setAccessibleName(texts.cancelName);
  cancel_->setAutoRaise(true);
  layout->addWidget(bar_);
  layout->addWidget(cancel_);
  connect(cancel_, &QToolButton::clicked, this, &ExportProgress::cancelRequested);
  hide();
}

void ExportProgress::setProgress(std::size_t done, std::size_t total) {
  if (total == 0) {
    hide();
    return;
  }
  // A progress bar counts in int: very large exports are shown in proportion.
  constexpr std::size_t kMost = static_cast<std::size_t>(std::numeric_limits<int>::max());
  // Dividing by one more than the whole quotient keeps the result within int: a total of
  // 3,000,000,000 gives a scale of 2 and a range up to 1,500,000,000.
  const std::size_t scale = total > kMost ? total / kMost + 1 : 1;
  bar_->setRange(0, static_cast<int>(total / scale));
  // done is capped at total because a progress bar ignores a value outside its range.
  bar_->setValue(static_cast<int>(std::min(done, total) / scale));
  show();
}

}  // namespace fotolode::ui
