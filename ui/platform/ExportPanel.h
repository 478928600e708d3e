#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <QFileDialog>

namespace fotolode::ui {

// The folder chooser of the export commands: folders only, new folders allowed, its confirm
// button reading "Export", modal to the window and returning at once.
class ExportPanel {
 public:
  static constexpr const char* kTitle = QT_TRANSLATE_NOOP("Fotolode", "Export Photos");
  static constexpr const char* kConfirmLabel = QT_TRANSLATE_NOOP("Fotolode", "Export");

  // `completion` gets the chosen folder, or none when the person cancelled.
  using Completion = std::function<void(std::optional<std::filesystem::path> destination)>;
  static QFileDialog* open(QWidget* window, Completion completion);
  // The same panel for another purpose: its own title and confirm button.
  static QFileDialog* openFolderPanel(QWidget* window, const QString& title, const QString& confirmLabel,
                                      Completion completion);

  // The folder the person chose: the one highlighted in the list, or the one shown when none is.
  static std::filesystem::path chosenFolder(const QFileDialog& panel);
};

}  // namespace fotolode::ui
