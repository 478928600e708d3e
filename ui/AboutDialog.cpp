#include "ui/AboutDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/LibraryVersions.h"
#include "ui/WindowTexts.h"

namespace fotolode::ui {

AboutDialog* AboutDialog::openOver(QWidget* window) {
  auto* dialog = new AboutDialog(window);  // deletes itself once closed
  dialog->open();
  return dialog;
}

AboutDialog::AboutDialog(QWidget* window)
    : QDialog(window),
      version_(
          new QLabel(texts::formatted(texts::kAboutVersion, {LibraryVersions::programVersion().toStdString()}), this)),
      licence_(new QLabel(texts::toQt(texts::kAboutLicence), this)),
      libraries_(new QFormLayout) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("aboutDialog"));
  setWindowTitle(texts::toQt(texts::kAboutTitle));
  setAccessibleName(windowTitle());

  auto* icon = new QLabel(this);
  const QIcon programIcon = window ? window->windowIcon() : QIcon();
  icon->setPixmap(
      (programIcon.isNull() ? QIcon(QStringLiteral(":/Source-List-Icon.png")) : programIcon).pixmap(64, 64));
  icon->setAlignment(Qt::AlignTop);
  auto* name = new QLabel(QStringLiteral("Fotolode"), this);
  QFont large = name->font();
  large.setPointSizeF(large.pointSizeF() * 1.5);
  large.setBold(true);
  name->setFont(large);
  auto* summary = new QLabel(texts::toQt(texts::kAboutSummary), this);
  summary->setWordWrap(true);
  version_->setObjectName(QStringLiteral("aboutVersion"));
  version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  licence_->setObjectName(QStringLiteral("aboutLicence"));
  licence_->setWordWrap(true);

  auto* builtOn = new QLabel(texts::toQt(texts::kAboutBuiltOn), this);
  for (const auto& library : LibraryVersions::all()) {
    auto* version = new QLabel(library.version, this);
    // Copied into a bug report as it reads.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    libraries_->addRow(library.name, version);
  }
  libraries_->setLabelAlignment(Qt::AlignLeft);
  libraries_->setHorizontalSpacing(24);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(texts::toQt(texts::kClose), QDialogButtonBox::AcceptRole);
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* words = new QVBoxLayout;
  words->addWidget(name);
  words->addWidget(version_);
  words->addWidget(summary);
  words->addSpacing(8);
  words->addWidget(licence_);
  words->addSpacing(8);
  words->addWidget(builtOn);
  words->addLayout(libraries_);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addSpacing(12);
  top->addLayout(words, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
  setMinimumWidth(460);
}

}  // namespace fotolode::ui
