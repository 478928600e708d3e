#pragma once

#include <QDialog>

class QFormLayout;
class QLabel;

namespace fotolode::ui {

// Help ▸ About Fotolode: the program's name, version and licence, and the libraries it is built
// on with the version of each. Modal to its window; it deletes itself once closed.
class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  static AboutDialog* openOver(QWidget* window);

  QLabel* version() const { return version_; }
  QLabel* licence() const { return licence_; }
  // One row per library: its name, then its version.
  QFormLayout* libraries() const { return libraries_; }

 private:
  explicit AboutDialog(QWidget* window);

  QLabel* version_;
  QLabel* licence_;
  QFormLayout* libraries_;
};

}  // namespace fotolode::ui
