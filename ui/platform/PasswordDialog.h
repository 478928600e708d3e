#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QString>

#include "formats/SecureBytes.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fotolode::ui {

// Asks for a backup's password in a masked field, modal to its window, and returns at once. The
// password leaves the dialog only as SecureBytes, handed to `onClosed` once; the field is
// emptied when the dialog closes, and no copy is kept. A problem (a wrong password before) shows
// above the field.
class PasswordDialog : public QDialog {
  Q_OBJECT

 public:
  // `onClosed` gets the password, or none when the person cancelled.
  using Completion = std::function<void(std::optional<SecureBytes> password)>;
  // What the dialog says, in the window's own words.
  struct Texts {
    QString title;
    QString prompt;
    QString fieldName;
    QString unlock;
    QString cancel;
    QString showPassword;
  };
  static PasswordDialog* ask(QWidget* window, const Texts& texts, const QString& problem, Completion onClosed);

  QLineEdit* field() const { return field_; }
  QLabel* problem() const { return problem_; }
  QPushButton* unlockButton() const { return unlock_; }
  QPushButton* cancelButton() const { return cancel_; }
  QCheckBox* showPasswordToggle() const { return showPassword_; }

 private:
  PasswordDialog(QWidget* window, const Texts& texts, const QString& problem, Completion onClosed);
  // The field's text as UTF-8 in SecureBytes, without another copy left on the heap; the field is
  // emptied.
  SecureBytes takePassword();

  QLineEdit* field_;
  QLabel* problem_;
  QCheckBox* showPassword_;
  QDialogButtonBox* buttons_;
  QPushButton* unlock_;
  QPushButton* cancel_;
  Completion onClosed_;
};

}  // namespace fotolode::ui
