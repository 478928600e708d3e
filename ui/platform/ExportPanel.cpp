#include "ui/platform/ExportPanel.h"

#include <QCoreApplication>
#include <QDir>

namespace fotolode::ui {

QFileDialog* ExportPanel::open(QWidget* window, Completion completion) {
  QFileDialog* panel = openFolderPanel(window, QCoreApplication::translate("Fotolode", kTitle),
                                       QCoreApplication::translate("Fotolode", kConfirmLabel), std::move(completion));
  panel->setObjectName(QStringLiteral("exportPanel"));
  return panel;
}

QFileDialog* ExportPanel::openFolderPanel(QWidget* window, const QString& title, const QString& confirmLabel,
                                          Completion completion) {
  auto* panel = new QFileDialog(window);  // deletes itself once closed
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setObjectName(QStringLiteral("folderPanel"));
  panel->setWindowTitle(title);
  panel->setFileMode(QFileDialog::Directory);
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  // Qt's own dialog, so the confirm button says what it does on every desktop.
  panel->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  panel->setLabelText(QFileDialog::Accept, confirmLabel);
  QObject::connect(panel, &QDialog::finished, panel, [panel, completion = std::move(completion)](int result) {
    if (!completion) return;
    if (result == QDialog::Accepted) completion(chosenFolder(*panel));
    else completion(std::nullopt);
  });
  panel->open();
  return panel;
}

std::filesystem::path ExportPanel::chosenFolder(const QFileDialog& panel) {
  // In folder mode the dialog answers the highlighted (or typed) folder, and the folder it shows
  // when nothing is highlighted.
  QStringList chosen = panel.selectedFiles();
  QString folder = chosen.isEmpty() ? panel.directory().absolutePath() : chosen.front();
  return std::filesystem::path(folder.toStdString());
}

}  // namespace fotolode::ui
