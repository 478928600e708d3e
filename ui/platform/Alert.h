#pragma once

#include <functional>

#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace fotolode::ui {

// A message for the person at the window: a title in bold, an informative text under it, and
// buttons, one of them the default and one the answer to Escape (the default, unless told
// otherwise). The alert is modal to its window, comes up at once, and lets the caller's code go on;
// `onClosed` is told which button ended it.
class Alert {
 public:
  static constexpr const char* kOk = "OK";

  static QMessageBox* show(QWidget* window, const QString& title, const QString& informativeText,
                           const QStringList& buttons = {kOk}, std::function<void(int button)> onClosed = {},
                           QMessageBox::Icon icon = QMessageBox::Warning, int defaultButton = 0, int escapeButton = -1);
};

}  // namespace fotolode::ui
