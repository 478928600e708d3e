#pragma once

#include <string>

#include "platform/TranslatableText.h"

namespace fotolode {

// Why a photo was not written, in the terms a person can act on.
enum class ExportFailure {
  NoBytes,       // the backup gives no bytes for the photo
  NotAFileName,  // the photo's name would reach outside the folder or names no file
  NoFolder,      // the destination folder is missing or not a folder
  NameTaken,     // the name and all its numbered names are taken
  NotWritable,   // no permission, or a read-only file system
  NoSpace,       // the disk, a quota or a file-size limit is full
  Io,            // anything else the system reported
};

struct ExportError {
  ExportFailure kind = ExportFailure::Io;
  // The system's error number (errno) behind the failure; for NoBytes the missing source
  // (ENOENT), for NotAFileName EINVAL, for NameTaken EEXIST.
  int error = 0;
  // In English, for the command line and the log: text.english().
  std::string description;
  // The same for the window to translate. Set both through describedAs().
  TranslatableText text{};

  static ExportError described(ExportFailure kind, int error, TranslatableText text);
  // The kind that the system's error number `error` stands for, described in the system's words.
  static ExportError fromErrno(int error);
  static ExportError noBytes(TranslatableText text);
  // The description replaced, both in English and for the window.
  void describedAs(TranslatableText text);
  // The photo was not written because the export was stopped before it was (ECANCELED).
  static ExportError cancelled();
  bool isCancellation() const;
};

}  // namespace fotolode
