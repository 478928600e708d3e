#pragma once

#include <functional>

#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace fotolode::ui {

// A message for the person at the window: a title in bold, an informative text under it, and
// buttons, one of them the default (and the answer to Escape). The alert is modal to its window, comes up at once, and
// lets the caller's code go on; `onClosed` is told which button ended it.
class Alert {
 public:
  static constexpr const char* kOk = "Ok";

  static QMessageBox* show(QWidget* window, const QString& title, const QString& informativeText,
                           const QStringList& buttons = {kOk}, std::function<void(int button)> onClosed = {},
                           QMessageBox::Icon icon = QMessageBox::Warning, int defaultButton = 0);
};

}  // namespace fotolode::ui
