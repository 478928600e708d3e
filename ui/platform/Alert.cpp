#include "ui/platform/Alert.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPushButton>

namespace fotolode::ui {

QString Alert::okText() {
  return QCoreApplication::translate("Fotolode", kOk);
}

QMessageBox* Alert::show(QWidget* window, const QString& title, const QString& informativeText,
                         const QStringList& givenButtons, std::function<void(int button)> onClosed,
                         QMessageBox::Icon icon, int defaultButton, int escapeButton) {
  const QStringList buttons = givenButtons.isEmpty() ? QStringList{okText()} : givenButtons;
  if (escapeButton < 0) escapeButton = defaultButton;
  auto* box = new QMessageBox(window);  // deletes itself once closed
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("alert"));
  box->setIcon(icon);
  box->setWindowTitle(title);
  box->setText(title);
  box->setInformativeText(informativeText);
  // Qt wraps the informative text at a narrow width; a sentence or two reads better wider.
  // The title stands out above the text, as the desktop's own alerts set it.
  box->setStyleSheet(QStringLiteral(
      "QLabel#qt_msgbox_informativelabel { min-width: 360px; } QLabel#qt_msgbox_label { font-weight: bold; }"));
  box->setAccessibleName(title);
  box->setAccessibleDescription(informativeText);
  QList<QAbstractButton*> made;
  for (int i = 0; i < buttons.size(); ++i) {
    QPushButton* button =
        box->addButton(buttons[i], i == defaultButton ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (i == defaultButton) box->setDefaultButton(button);
    if (i == escapeButton) box->setEscapeButton(button);
    made.push_back(button);
  }
  QObject::connect(box, &QMessageBox::buttonClicked, box,
                   [made, onClosed = std::move(onClosed)](QAbstractButton* button) {
                     if (onClosed) onClosed(static_cast<int>(made.indexOf(button)));
                   });
  box->open();
  return box;
}

}  // namespace fotolode::ui
