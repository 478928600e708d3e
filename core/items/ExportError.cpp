#include "items/ExportError.h"

#include <cerrno>
#include <system_error>

namespace fotolode {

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
    default:
      break;
  }
  return {kind, error, std::error_code(error, std::generic_category()).message()};
}

ExportError ExportError::noBytes(std::string description) {
  return {ExportFailure::NoBytes, ENOENT, std::move(description)};
}

ExportError ExportError::cancelled() {
  return {ExportFailure::Io, ECANCELED, "not exported"};
}

bool ExportError::isCancellation() const {
  return kind == ExportFailure::Io && error == ECANCELED;
}

}  // namespace fotolode
