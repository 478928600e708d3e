#pragma once

#include <utility>
#include <vector>

#include <QDialog>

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
  // Each library's name and version, in the order LibraryVersions gives them.
  const std::vector<std::pair<QLabel*, QLabel*>>& libraries() const { return libraries_; }

 private:
  explicit AboutDialog(QWidget* window);

  QLabel* version_;
  QLabel* licence_;
  std::vector<std::pair<QLabel*, QLabel*>> libraries_;
};

}  // namespace fotolode::ui
