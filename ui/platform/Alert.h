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
  // The one button of an alert given none, in the translators' context of the window's texts.
  static constexpr const char* kOk = QT_TRANSLATE_NOOP("Fotolode", "OK");
  static QString okText();

  // No buttons means one: "OK".
  static QMessageBox* show(QWidget* window, const QString& title, const QString& informativeText,
                           const QStringList& buttons = {}, std::function<void(int button)> onClosed = {},
                           QMessageBox::Icon icon = QMessageBox::Warning, int defaultButton = 0, int escapeButton = -1);
};

}  // namespace fotolode::ui
