#pragma once

#include <filesystem>
#include <functional>

#include <QUrl>

namespace fotolode::ui {

// Hands files and folders to the desktop: the file manager shows a folder in a window of its own,
// and a page opens in the program the desktop has for it.
class Workspace {
 public:
  using Opener = std::function<bool(const QUrl&)>;

  // False when no program could be started for it.
  static bool openFolder(const std::filesystem::path& folder);
  static bool openFile(const std::filesystem::path& file);
  // Tests see what would be opened instead of starting a file manager; an empty opener restores the desktop's.
  static void setOpener(Opener opener);
};

}  // namespace fotolode::ui
