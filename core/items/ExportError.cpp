/*
 * Builds the errors an export answers with. The other factories all go through described(), which
 * sets kind and number and leaves the wording to describedAs(), so the English and the
 * translatable text agree.
 */
#include "items/ExportError.h"

#include <cerrno>
#include <system_error>

#include "items/ItemMessages.h"

namespace fotolode {

ExportError ExportError::described(ExportFailure kind, int error, TranslatableText text) {
  ExportError described{kind, error, {}, {}};
  described.describedAs(std::move(text));
  return described;
}

void ExportError::describedAs(TranslatableText value) {
  // Read before the move below, which may leave `value` without its text.
  description = value.english();
  text = std::move(value);
}

ExportError ExportError::fromErrno(int error) {
  ExportFailure kind = ExportFailure::Io;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      kind = ExportFailure::NoFolder;
      break;
    case EEXIST:
      kind = ExportFailure::NameTaken;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      kind = ExportFailure::NotWritable;
      break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      kind = ExportFailure::NoSpace;
      break;
    case EINVAL:
    case ENAMETOOLONG:
      kind = ExportFailure::NotAFileName;
      break;
    // Unlisted numbers stay Io: EIO, for one, and ECANCELED, which isCancellation() then takes for
    // a stop.
    default:
      break;
  }
  return described(kind, error, TranslatableText::asWritten(std::error_code(error, std::generic_category()).message()));
}

ExportError ExportError::noBytes(TranslatableText text) {
  // The kind is given outright, since fromErrno(ENOENT) would answer NoFolder.
  return described(ExportFailure::NoBytes, ENOENT, std::move(text));
}

ExportError ExportError::cancelled() {
  return described(ExportFailure::Io, ECANCELED, TranslatableText(item_messages::kNotExported));
}

bool ExportError::isCancellation() const {
  // The number decides, as Io alone also covers faults such as EIO.
  return kind == ExportFailure::Io && error == ECANCELED;
}

}  // namespace fotolode
