#include "ui/platform/PasswordDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QVBoxLayout>

namespace fotolode::ui {

PasswordDialog* PasswordDialog::ask(QWidget* window, const Texts& texts, const QString& problem, Completion onClosed) {
  auto* dialog = new PasswordDialog(window, texts, problem, std::move(onClosed));  // deletes itself once closed
  dialog->open();
  dialog->field_->setFocus();
  return dialog;
}

PasswordDialog::PasswordDialog(QWidget* window, const Texts& texts, const QString& problem, Completion onClosed)
    : QDialog(window),
      field_(new QLineEdit(this)),
      problem_(new QLabel(problem, this)),
      showPassword_(new QCheckBox(texts.showPassword, this)),
      buttons_(new QDialogButtonBox(this)),
      unlock_(buttons_->addButton(texts.unlock, QDialogButtonBox::AcceptRole)),
      cancel_(buttons_->addButton(texts.cancel, QDialogButtonBox::RejectRole)),
      onClosed_(std::move(onClosed)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("passwordDialog"));
  setWindowTitle(texts.title);
  setAccessibleName(texts.title);

  auto* prompt = new QLabel(texts.prompt, this);
  prompt->setWordWrap(true);
  QFont bold = problem_->font();
  bold.setBold(true);
  problem_->setFont(bold);
  problem_->setObjectName(QStringLiteral("passwordProblem"));
  problem_->setWordWrap(true);
  problem_->setVisible(!problem.isEmpty());
  // A screen reader hears the problem as the field's description.
  field_->setObjectName(QStringLiteral("passwordField"));
  field_->setEchoMode(QLineEdit::Password);
  field_->setAccessibleName(texts.fieldName);
  field_->setAccessibleDescription(problem);
  field_->setMinimumWidth(320);
  prompt->setBuddy(field_);
  // Typed blind, a long password fails for one wrong key with no way to see which.
  showPassword_->setObjectName(QStringLiteral("showPassword"));
  connect(showPassword_, &QCheckBox::toggled, field_,
          [this](bool shown) { field_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });

  unlock_->setDefault(true);
  // No backup has an empty password.
  unlock_->setEnabled(false);
  connect(field_, &QLineEdit::textChanged, unlock_,
          [this](const QString& text) { unlock_->setEnabled(!text.isEmpty()); });
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Only once: an accepted dialog also finishes.
  connect(this, &QDialog::finished, this, [this](int result) {
    std::optional<SecureBytes> password;
    if (result == QDialog::Accepted) password = takePassword();
    else field_->clear();
    if (Completion done = std::exchange(onClosed_, {})) done(std::move(password));
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(problem_);
  layout->addWidget(field_);
  layout->addWidget(showPassword_);
  layout->addWidget(buttons_);
}

SecureBytes PasswordDialog::takePassword() {
  QString text = field_->text();
  field_->clear();
  // Encoded straight into the secure buffer: toUtf8() would leave a copy behind on the heap.
  QStringEncoder encoder(QStringEncoder::Utf8);
  SecureBytes password(static_cast<std::size_t>(encoder.requiredSpace(text.size())));
  char* start = reinterpret_cast<char*>(password.data());
  char* end = encoder.appendToBuffer(start, text);
  password.shrink(static_cast<std::size_t>(end - start));
  // The field let go of its text: this copy is the last, and is overwritten where it lies.
  text.fill(QChar(u'\0'));
  return password;
}

}  // namespace fotolode::ui
