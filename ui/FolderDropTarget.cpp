/*
 * An event filter answers the widget's drag enter, move and drop events when they carry
 * PhotoMimeData with a source view. It asks the callback for the folder at each event, so a drag
 * can be taken over one spot and refused over the next, and a drop passes that folder to the
 * source view.
 */
#include "ui/FolderDropTarget.h"

#include <QDropEvent>
#include <QWidget>

#include "ui/KLVImageBrowserView.h"
#include "ui/PhotoMimeData.h"

namespace fotolode::ui {

FolderDropTarget::FolderDropTarget(QWidget* widget, FolderAt folderAt)
    : QObject(widget), widget_(widget), folderAt_(std::move(folderAt)) {
  widget_->setAcceptDrops(true);
  widget_->installEventFilter(this);
}

bool FolderDropTarget::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched != widget_ || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)) {
    return QObject::eventFilter(watched, event);
  }
  // Enter and move events derive from QDropEvent, so one cast serves all three.
  auto* drop = static_cast<QDropEvent*>(event);
  const auto* photos = qobject_cast<const PhotoMimeData*>(drop->mimeData());
  if (!photos || !photos->source()) return QObject::eventFilter(watched, event);
  std::optional<std::filesystem::path> folder = folderAt_(drop->position().toPoint());
  if (!folder || !(drop->possibleActions() & Qt::CopyAction)) {
    drop->ignore();
    return true;
  }
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) photos->source()->namesOfPromisedFilesDroppedAtDestination(*folder);
  return true;
}

}  // namespace fotolode::ui
