/*
 * Builds the whole About window in its constructor: first the labels, then the grid of libraries
 * with their versions, then the nested layouts that hold them. The minimum size is worked out
 * last, because it depends on everything already being in place.
 */
#include "ui/AboutDialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/LibraryVersions.h"
#include "ui/WindowTexts.h"

namespace fotolode::ui {

// Returns at once, with the dialog blocking only the window it belongs to. The pointer is good
// only until the user closes the dialog.
AboutDialog* AboutDialog::openOver(QWidget* window) {
  auto* dialog = new AboutDialog(window);  // deletes itself once closed
  dialog->open();
  return dialog;
}

AboutDialog::AboutDialog(QWidget* window)
    : QDialog(window),
      version_(
          new QLabel(texts::formatted(texts::kAboutVersion, {LibraryVersions::programVersion().toStdString()}), this)),
      licence_(new QLabel(texts::toQt(texts::kAboutLicence), this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("aboutDialog"));
  setWindowTitle(texts::toQt(texts::kAboutTitle));
  setAccessibleName(windowTitle());

  auto* icon = new QLabel(this);
  // Without a window, or with one that has no icon, the built-in picture is used.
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
  // Three to a row, so that the dialog stays short enough for a small or scaled screen.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(2);
  constexpr int kPerRow = 3;
  for (const auto& library : LibraryVersions::all()) {
    // Counts the libraries placed so far, so it must be read before this one is appended below.
    // Each takes two columns: place 4 lands in row 1, with its name in column 2 and its version in
    // column 3.
    const int place = static_cast<int>(libraries_.size());
    auto* libraryName = new QLabel(library.name, this);
    auto* version = new QLabel(library.version, this);
    // Copied into a bug report as it reads.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    version->setForegroundRole(QPalette::PlaceholderText);
    grid->addWidget(libraryName, place / kPerRow, 2 * (place % kPerRow));
    grid->addWidget(version, place / kPerRow, 2 * (place % kPerRow) + 1);
    libraries_.emplace_back(libraryName, version);
  }
  // Gives spare width to the last version column, so the names and versions before it stay close
  // together.
  grid->setColumnStretch(2 * kPerRow - 1, 1);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(texts::toQt(texts::kClose), QDialogButtonBox::AcceptRole);
  close->setDefault(true);
  // Accepting closes the dialog, which also deletes it.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* words = new QVBoxLayout;
  words->addWidget(name);
  words->addWidget(version_);
  words->addWidget(summary);
  words->addSpacing(8);
  words->addWidget(licence_);
  words->addSpacing(8);
  words->addWidget(builtOn);
  words->addLayout(grid);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addSpacing(12);
  top->addLayout(words, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
  // As wide as its list of libraries asks, and as tall as its wrapped texts then need: never
  // squeezed below them, whatever room the screen has.
  setMinimumWidth(520);
  // Applies the layout now rather than when the dialog is first shown, so that the sizes read next
  // are current.
  layout->activate();
  const int width = std::max(minimumWidth(), layout->sizeHint().width());
  // The height follows from the width, since wrapped texts need fewer lines in a wider dialog; the
  // width therefore has to be settled first.
  setMinimumSize(width, layout->totalHeightForWidth(width));
  resize(minimumSize());
}

}  // namespace fotolode::ui
