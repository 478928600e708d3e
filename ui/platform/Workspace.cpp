/*
 * Turns a path into a file URL and gives it to the opener set through setOpener, or to
 * QDesktopServices when that is empty; folders and files take the same route.
 */
#include "ui/platform/Workspace.h"

#include <QDesktopServices>
#include <QString>

namespace fotolode::ui {
namespace {

// Built on first call and returned by reference, so setOpener can replace it.
Workspace::Opener& opener() {
  static Workspace::Opener current;
  return current;
}

bool openWithDesktop(const std::filesystem::path& path) {
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(path.string()));
  if (opener()) return opener()(url);
  return QDesktopServices::openUrl(url);
}

}  // namespace

bool Workspace::openFolder(const std::filesystem::path& folder) {
  return openWithDesktop(folder);
}

bool Workspace::openFile(const std::filesystem::path& file) {
  return openWithDesktop(file);
}

void Workspace::setOpener(Opener opener_) {
  opener() = std::move(opener_);
}

}  // namespace fotolode::ui
