#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <QFileDialog>
#include <QString>

#include "items/ExportRequest.h"

namespace fotolode::ui {

// The folder chooser of the export commands: folders only, new folders allowed, its confirm
// button reading "Export", modal to the window and returning at once. Under the folders, the
// options of the export (ExportOptions), one check box each.
class ExportPanel {
 public:
  static constexpr const char* kTitle = QT_TRANSLATE_NOOP("Fotolode", "Export Photos");
  static constexpr const char* kConfirmLabel = QT_TRANSLATE_NOOP("Fotolode", "Export");
  // The object names of the option boxes.
  static constexpr const char* kEditedBox = "exportEdited";
  static constexpr const char* kCompatibleBox = "exportCompatible";
  static constexpr const char* kByMonthBox = "exportByMonth";
  static constexpr const char* kSkipExistingBox = "exportSkipExisting";

  // The words of the option boxes, which the window keeps.
  struct OptionTexts {
    QString edited;
    QString compatible;
    QString byMonth;
    QString skipExisting;
  };
  struct Choice {
    std::filesystem::path destination;
    ExportOptions options;
  };

  // `completion` gets the chosen folder, or none when the person cancelled.
  using Completion = std::function<void(std::optional<std::filesystem::path> destination)>;
  using ExportCompletion = std::function<void(std::optional<Choice> choice)>;

  // Opens showing `startFolder` with the boxes set as `options` say; `completion` gets the folder
  // and the options as they were when the person confirmed, or none when they cancelled.
  static QFileDialog* open(QWidget* window, const OptionTexts& texts, const ExportOptions& options,
                           const std::filesystem::path& startFolder, ExportCompletion completion);
  // A folder panel for another purpose: its own title and confirm button, no options.
  static QFileDialog* openFolderPanel(QWidget* window, const QString& title, const QString& confirmLabel,
                                      Completion completion);

  // The folder the person chose: the one highlighted in the list, or the one shown when none is.
  static std::filesystem::path chosenFolder(const QFileDialog& panel);
  // The options as the panel's boxes show them.
  static ExportOptions chosenOptions(const QFileDialog& panel);
};

}  // namespace fotolode::ui
