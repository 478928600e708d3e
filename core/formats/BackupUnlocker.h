#pragma once

#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>

#include "formats/BackupKeybag.h"
#include "formats/BackupKeys.h"
#include "formats/SecureBytes.h"
#include "platform/Result.h"
#include "platform/TranslatableText.h"

namespace fotolode {

// Why a password gave no keys.
struct UnlockFailure {
  enum class Kind {
    NotEncrypted,   // nothing to unlock: the backup is not encrypted, or its layout keeps no keys
    WrongPassword,  // no class key unwraps with the key derived from the password
    DamagedKeybag,  // Manifest.plist, its keybag or its ManifestKey cannot be read or used
    Cancelled,      // a stop was requested while the key was being derived
    // The catalogue is encrypted and no temporary folder can hold its decrypted copy: the backup
    // is sound, the system around it is not (TMPDIR and the fallbacks all refused).
    NoTemporaryFolder,
  };
  Kind kind = Kind::DamagedKeybag;
  // In plain words, in English for the command line and the log; never holds the password or any
  // key.
  std::string reason;
  // The same for the window to translate: reason is text.english().
  TranslatableText text{};

  static UnlockFailure of(Kind kind, TranslatableText text) {
    std::string reason = text.english();
    return UnlockFailure{kind, std::move(reason), std::move(text)};
  }
};

// Turns a backup password into the backup's keys, from the keybag in Manifest.plist. The key
// derivation takes seconds (backups since iOS 10.2 ask for 10,000,000 rounds), so callers run
// this off any thread that must stay responsive; it touches no shared state. A stop requested
// through `stop` ends the derivation within a few thousand rounds, with Cancelled.
class BackupUnlocker {
 public:
  // Reads <backup>/Manifest.plist ("BackupKeyBag" and, where there is one, "ManifestKey"). Where
  // there is a ManifestKey, first makes sure that a private temporary file can be made outside
  // the backup for the decrypted catalogue, before seconds of derivation are spent.
  static Result<std::shared_ptr<const BackupKeys>, UnlockFailure> unlock(const std::filesystem::path& backupFolder,
                                                                         const SecureBytes& password,
                                                                         const std::stop_token& stop = {});

  // The same from the property list's two values, for callers that hold them already.
  static Result<std::shared_ptr<const BackupKeys>, UnlockFailure> unlock(ByteView keybag,
                                                                         std::optional<ByteView> manifestKey,
                                                                         const SecureBytes& password,
                                                                         const std::stop_token& stop = {});

  // PBKDF2-HMAC-SHA256 over DPSL and DPIC where the bag has them, then PBKDF2-HMAC-SHA1 over SALT
  // and ITER: the 32-byte key that unwraps the class keys. None when a stop was requested.
  static std::optional<SecureBytes> passwordKey(const BackupKeybag& keybag, const SecureBytes& password,
                                                const std::stop_token& stop = {});
};

}  // namespace fotolode
