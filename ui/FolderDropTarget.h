#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <QObject>
#include <QPoint>

class QWidget;

namespace fotolode::ui {

// Makes a widget of ours that shows folders a place to drop photos dragged from the grid. The
// widget tells the folder under the drop; the photos then go through the grid's export, the one
// that never overwrites and numbers taken names, rather than through copies of temporary files.
// Drags of anything else are left to the widget.
class FolderDropTarget : public QObject {
  Q_OBJECT

 public:
  // The folder under a point of the widget, or none where nothing may be dropped.
  using FolderAt = std::function<std::optional<std::filesystem::path>(QPoint)>;

  // Watches `widget` (not owned; it owns this) and lets it take drops.
  FolderDropTarget(QWidget* widget, FolderAt folderAt);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* widget_;
  FolderAt folderAt_;
};

}  // namespace fotolode::ui
