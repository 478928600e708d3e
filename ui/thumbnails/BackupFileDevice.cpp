/*
 * Serves an image decoder's reads from a file descriptor: open() admits only reading and adds
 * Unbuffered, and readData() then reads at pos() and stops at the size the file reports.
 */
#include "ui/thumbnails/BackupFileDevice.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace fotolode::ui {

BackupFileDevice::BackupFileDevice(ReadOnlyFile file, QObject* parent) : QIODevice(parent), file_(std::move(file)) {}

bool BackupFileDevice::open(OpenMode mode) {
  if ((mode & ReadWrite) != ReadOnly) return false;
  return QIODevice::open(mode | Unbuffered);
}

qint64 BackupFileDevice::size() const {
  return static_cast<qint64>(file_.size());
}

qint64 BackupFileDevice::readData(char* data, qint64 maxSize) {
  // The position is the device's own: unbuffered, it is exactly where the next byte is read.
  const qint64 at = pos();
  const qint64 left = size() - at;
  if (left <= 0 || maxSize <= 0) return 0;
  const std::size_t count = static_cast<std::size_t>(std::min(left, maxSize));
  for (;;) {
    // pread takes its offset from the call and leaves the descriptor's own alone, so after a
    // signal interrupts it (EINTR) the same read can simply be repeated.
    ssize_t got = ::pread(file_.descriptor(), data, count, static_cast<off_t>(at));
    if (got >= 0) return static_cast<qint64>(got);
    if (errno != EINTR) return -1;
  }
}

qint64 BackupFileDevice::writeData(const char*, qint64) {
  return -1;
}

}  // namespace fotolode::ui
