#pragma once

#include <filesystem>
#include <functional>

#include <QUrl>

class QObject;

namespace fotolode::ui {

// Asks the desktop's file manager to show a file selected in its folder (the freedesktop
// FileManager1 interface on the session bus, without waiting for its answer on the main thread),
// else opens the folder through the Workspace; `done` hears false when neither could be started.
class FileManagerItems {
 public:
  // Shows the file and tells `answered` whether a file manager took it. Tests give their own.
  using Shower = std::function<void(const QUrl& file, std::function<void(bool)> answered)>;

  static void show(const std::filesystem::path& file, QObject* context, std::function<void(bool)> done);
  static void setShower(Shower shower);
};

}  // namespace fotolode::ui
