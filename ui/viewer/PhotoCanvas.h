#pragma once

#include <QImage>
#include <QWidget>

namespace fotolode::ui {

// Where the viewer draws the picture shown, fitted into the room and centred on a dark ground,
// or a message in its place. A press and a release of the left button are told, so that a Live
// Photo can play while it is held.
class PhotoCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit PhotoCanvas(QWidget* parent = nullptr);

  void setImage(const QImage& image);
  // A small picture shown fitted, enlarged if need be, until the real one is ready.
  void setPlaceholder(const QImage& image);
  bool showsPlaceholder() const { return placeholder_; }
  void setMessage(const QString& message);
  const QImage& image() const { return image_; }
  const QString& message() const { return message_; }

 signals:
  void pressed();
  void released();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage image_;
  QString message_;
  bool placeholder_ = false;
};

}  // namespace fotolode::ui
