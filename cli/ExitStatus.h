#pragma once

namespace fotolode::cli {

// One exit status per kind of failure, so scripts can tell them apart.
enum ExitStatus : int {
  kSuccess = 0,
  kNothingFound = 1,   // no backups under the root, or a folder that is not a usable backup
  kUsage = 2,          // bad arguments, or nowhere safe to decrypt the catalogue (the environment)
  kEncrypted = 3,      // the backup is encrypted: nothing can be exported
  kSomeFailed = 4,     // some photos could not be written
  kWrongPassword = 5,  // the password given does not unlock the encrypted backup
};

}  // namespace fotolode::cli
