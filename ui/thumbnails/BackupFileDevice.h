#pragma once

#include <QIODevice>

#include "platform/ReadOnlyFile.h"

namespace fotolode::ui {

// A photo's file, opened beneath its backup, read by an image decoder a piece at a time and only
// as far as the decoder reads: a thumbnail never costs the whole file in memory. Read-only and
// unbuffered (the decoders buffer what they need themselves).
class BackupFileDevice final : public QIODevice {
  Q_OBJECT

 public:
  explicit BackupFileDevice(ReadOnlyFile file, QObject* parent = nullptr);

  // Opens for reading; false for any other mode.
  bool open(OpenMode mode) override;
  bool isSequential() const override { return false; }
  qint64 size() const override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 maxSize) override;

 private:
  ReadOnlyFile file_;
};

}  // namespace fotolode::ui
