#pragma once

#include <cstddef>

#include <QWidget>

class QProgressBar;
class QToolButton;

namespace fotolode::ui {

// The bottom bar's measure of the exports under way: a bar that fills as photos are written and
// a button that stops them. Hidden while nothing is being exported.
class ExportProgress : public QWidget {
  Q_OBJECT

 public:
  struct Texts {
    QString cancel;
    QString cancelName;
    QString progressName;
  };

  ExportProgress(const Texts& texts, QWidget* parent = nullptr);

  // `done` of `total` photos; none (0 of 0) hides it.
  void setProgress(std::size_t done, std::size_t total);
  QProgressBar* bar() const { return bar_; }
  QToolButton* cancelButton() const { return cancel_; }

 signals:
  void cancelRequested();

 private:
  QProgressBar* bar_;    // owned by this
  QToolButton* cancel_;  // owned by this
};

}  // namespace fotolode::ui
