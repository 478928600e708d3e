/*
 * Paints one picture or one message on a dark ground, and turns left-button presses and releases
 * into signals. The setters only store state and schedule a repaint; paintEvent later reads it,
 * and a picture wins over a message. With neither, just the ground is drawn.
 */
#include "ui/viewer/PhotoCanvas.h"

#include <QMouseEvent>
#include <QPainter>

namespace fotolode::ui {

PhotoCanvas::PhotoCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("photoCanvas"));
  // Qt no longer clears the background, so paintEvent must fill the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PhotoCanvas::setImage(const QImage& image) {
  image_ = image;
  placeholder_ = false;
  message_.clear();
  update();
}

void PhotoCanvas::setPlaceholder(const QImage& image) {
  setImage(image);
  // Set after setImage, which resets the flag; the repaint it scheduled runs later and sees true.
  placeholder_ = true;
}

void PhotoCanvas::setMessage(const QString& message) {
  // A picture left here would hide the message.
  image_ = QImage();
  placeholder_ = false;
  message_ = message;
  update();
}

void PhotoCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(24, 24, 24));
  if (!image_.isNull()) {
    // Fitted, never enlarged beyond its own pixels; the picture was decoded for this screen.
    const qreal ratio = devicePixelRatioF();
    // Device pixels become logical ones: at ratio 2, 3000 pixels span 1500 units.
    QSizeF natural = QSizeF(image_.size()) / ratio;
    QSizeF fitted = placeholder_ || natural.width() > width() || natural.height() > height()
                        ? natural.scaled(QSizeF(size()), Qt::KeepAspectRatio)
                        : natural;
    // A 4000x3000 picture at ratio 1 in a 1000x1000 widget becomes 1000x750, starting at y 125.
    QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
    return;
  }
  if (!message_.isEmpty()) {
    painter.setPen(QColor(220, 220, 220));
    painter.drawText(rect().adjusted(40, 40, -40, -40), Qt::AlignCenter | Qt::TextWordWrap, message_);
  }
}

void PhotoCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit pressed();
  QWidget::mousePressEvent(event);
}

void PhotoCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit released();
  QWidget::mouseReleaseEvent(event);
}

}  // namespace fotolode::ui
