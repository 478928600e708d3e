#include "ui/KLVAdjustingValueAnimation.h"

#include <QEasingCurve>
#include <QVariant>

namespace fotolode::ui {

KLVAdjustingValueAnimation::KLVAdjustingValueAnimation(QObject* object, QByteArray keyPath, double finalValue,
                                                       QObject* parent)
    : QVariantAnimation(parent),
      targetValue_(finalValue),
      startValue_(0),
      targetObject_(object),
      targetKeyPath_(std::move(keyPath)) {
  setDuration(kDurationMilliseconds);
  // The animated value is the progress itself; the property's value is worked out from it.
  setStartValue(0.0);
  setEndValue(1.0);
  setEasingCurve(QEasingCurve::Linear);
  if (targetObject_) startValue_ = static_cast<double>(targetObject_->property(targetKeyPath_.constData()).toFloat());
}

void KLVAdjustingValueAnimation::updateCurrentValue(const QVariant& value) {
  // Only while running: the base class also reports its start value when it is set up.
  if (state() != QAbstractAnimation::Running) return;
  setCurrentProgress(static_cast<float>(value.toDouble()));
}

void KLVAdjustingValueAnimation::setCurrentProgress(float progress) {
  if (!targetObject_) {
    stop();
    return;
  }
  auto value = static_cast<float>(startValue_ + (targetValue_ - startValue_) * static_cast<double>(progress));
  targetObject_->setProperty(targetKeyPath_.constData(), QVariant(value));
}

}  // namespace fotolode::ui
