#pragma once

#include <filesystem>
#include <functional>

#include <QUrl>

namespace fotolode::ui {

// Hands files and folders to the desktop: the file manager shows a folder in a window of its own.
class Workspace {
 public:
  using Opener = std::function<bool(const QUrl&)>;

  static bool openFolder(const std::filesystem::path& folder);
  // Tests see what would be opened instead of starting a file manager; an empty opener restores the desktop's.
  static void setOpener(Opener opener);
};

}  // namespace fotolode::ui
