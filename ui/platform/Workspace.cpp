/*
 * Opens a folder as a local file URL, through a replaceable process-wide opener if one is set and
 * through the desktop otherwise.
 */
#include "ui/platform/Workspace.h"

#include <QDesktopServices>
#include <QString>

namespace fotolode::ui {
namespace {

Workspace::Opener& opener() {
  static Workspace::Opener current;
  return current;
}

}  // namespace

bool Workspace::openFolder(const std::filesystem::path& folder) {
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
  if (opener()) return opener()(url);
  return QDesktopServices::openUrl(url);
}

// Passing an empty function brings the desktop back.
void Workspace::setOpener(Opener opener_) {
  opener() = std::move(opener_);
}

}  // namespace fotolode::ui
