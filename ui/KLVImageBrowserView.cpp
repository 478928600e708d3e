#include "ui/KLVImageBrowserView.h"

#include <QMouseEvent>

namespace fotolode::ui {

KLVImageBrowserView::KLVImageBrowserView(QWidget* parent) : ImageBrowserView(parent) {}

void KLVImageBrowserView::mousePressEvent(QMouseEvent* event) {
  dragSelectInProgress_ = !indexOfItemAtPoint(event->position().toPoint()).has_value();
  ImageBrowserView::mousePressEvent(event);
}

void KLVImageBrowserView::mouseReleaseEvent(QMouseEvent* event) {
  dragSelectInProgress_ = false;
  ImageBrowserView::mouseReleaseEvent(event);
}

}  // namespace fotolode::ui
