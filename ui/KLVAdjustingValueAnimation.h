#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

namespace fotolode::ui {

// Moves a number property of an object to a final value over a quarter of a second, linearly in
// time, writing it on every frame. It runs on the event loop of its thread: starting returns at
// once, and the window goes on handling events while the value moves. The arithmetic is the
// property's own 32-bit float, widened for the step, so that the last frame writes the final
// value exactly.
class KLVAdjustingValueAnimation : public QVariantAnimation {
  Q_OBJECT

 public:
  static constexpr int kDurationMilliseconds = 250;

  // Reads the start value from the object's property now. The object is not owned; should it go
  // first, the animation stops writing.
  KLVAdjustingValueAnimation(QObject* object, QByteArray keyPath, double finalValue, QObject* parent = nullptr);

  void startAnimation() { start(); }
  // Stops where it is; the value stays at the last one written.
  void stopAnimation() { stop(); }

  // One frame: the value at progress p, from 0 to 1.
  void setCurrentProgress(float progress);

  double startValue() const { return startValue_; }
  double targetValue() const { return targetValue_; }
  const QByteArray& targetKeyPath() const { return targetKeyPath_; }

 protected:
  void updateCurrentValue(const QVariant& value) override;

 private:
  double targetValue_;
  double startValue_;
  QPointer<QObject> targetObject_;
  QByteArray targetKeyPath_;
};

}  // namespace fotolode::ui
