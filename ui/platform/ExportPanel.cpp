#include "ui/platform/ExportPanel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QWidget>

namespace fotolode::ui {
namespace {

QFileDialog* makeFolderPanel(QWidget* window, const QString& title, const QString& confirmLabel) {
  auto* panel = new QFileDialog(window);  // deletes itself once closed
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setObjectName(QStringLiteral("folderPanel"));
  panel->setWindowTitle(title);
  panel->setFileMode(QFileDialog::Directory);
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  // Qt's own dialog, so the confirm button says what it does on every desktop, and so the options
  // can sit in it.
  panel->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  panel->setLabelText(QFileDialog::Accept, confirmLabel);
  return panel;
}

QCheckBox* addBox(QWidget* row, const char* objectName, const QString& text, bool checked) {
  auto* box = new QCheckBox(text, row);  // owned by the row
  box->setObjectName(QString::fromLatin1(objectName));
  box->setChecked(checked);
  row->layout()->addWidget(box);
  return box;
}

bool checked(const QFileDialog& panel, const char* objectName) {
  auto* box = panel.findChild<QCheckBox*>(QString::fromLatin1(objectName));
  return box && box->isChecked();
}

}  // namespace

QFileDialog* ExportPanel::open(QWidget* window, const OptionTexts& texts, const ExportOptions& options,
                               const std::filesystem::path& startFolder, ExportCompletion completion) {
  QFileDialog* panel = makeFolderPanel(window, QCoreApplication::translate("Fotolode", kTitle),
                                       QCoreApplication::translate("Fotolode", kConfirmLabel));
  panel->setObjectName(QStringLiteral("exportPanel"));
  if (!startFolder.empty()) panel->setDirectory(QString::fromStdString(startFolder.string()));

  // Qt's own dialog lays itself out on a grid: the options take a row of their own beneath it.
  auto* row = new QWidget(panel);  // owned by the panel
  row->setObjectName(QStringLiteral("exportOptions"));
  auto* boxes = new QHBoxLayout(row);  // owned by the row
  boxes->setContentsMargins(0, 0, 0, 0);
  addBox(row, kEditedBox, texts.edited, options.edited);
  addBox(row, kCompatibleBox, texts.compatible, options.compatible);
  addBox(row, kByMonthBox, texts.byMonth, options.folders == ExportFolders::Month);
  addBox(row, kSkipExistingBox, texts.skipExisting, options.skipExisting);
  boxes->addStretch(1);
  if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
    grid->addWidget(row, grid->rowCount(), 0, 1, grid->columnCount());
  } else if (panel->layout()) {
    panel->layout()->addWidget(row);
  }

  QObject::connect(panel, &QDialog::finished, panel, [panel, completion = std::move(completion)](int result) {
    if (!completion) return;
    if (result == QDialog::Accepted) completion(Choice{chosenFolder(*panel), chosenOptions(*panel)});
    else completion(std::nullopt);
  });
  panel->open();
  return panel;
}

QFileDialog* ExportPanel::openFolderPanel(QWidget* window, const QString& title, const QString& confirmLabel,
                                          Completion completion) {
  QFileDialog* panel = makeFolderPanel(window, title, confirmLabel);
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

ExportOptions ExportPanel::chosenOptions(const QFileDialog& panel) {
  ExportOptions options;
  options.edited = checked(panel, kEditedBox);
  options.compatible = checked(panel, kCompatibleBox);
  options.folders = checked(panel, kByMonthBox) ? ExportFolders::Month : ExportFolders::None;
  options.skipExisting = checked(panel, kSkipExistingBox);
  return options;
}

}  // namespace fotolode::ui
