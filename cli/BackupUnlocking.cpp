/*
 * Turns a locked backup into an unlocked one, or into the status the command must end with. The
 * password comes from the given file, else from a prompt, and lives in one SecureBytes that is
 * wiped as soon as the unlock attempt returns, whatever its result. A backup for which no password
 * was had also answers nullopt, so a caller must still test encrypted() and unlocked() before it
 * uses the photos.
 */
#include "BackupUnlocking.h"

#include <unistd.h>

#include "BackupLoading.h"
#include "ExitStatus.h"
#include "PasswordInput.h"
#include "catalogue/UserTexts.h"

namespace fotolode::cli {

std::optional<int> unlockIfEncrypted(const Command& command, BackupModel& backup,
                                     const std::optional<std::string>& passwordFile, CommandStreams streams) {
  if (!backup.encrypted() || backup.unlocked()) return std::nullopt;
  std::optional<SecureBytes> password;
  if (passwordFile) {
    std::string problem;
    password = readPasswordFile(*passwordFile, problem);
    if (!password) {
      streams.err << "fotolode " << command.name << ": cannot read the password from " << *passwordFile << ": "
                  << problem << "\n";
      return kUsage;
    }
  } else if (::isatty(STDIN_FILENO) == 1) {
    password = promptForPassword(streams.err);
  }
  if (!password) return std::nullopt;

  auto unlocked = backup.unlock(*password);
  password->wipe();
  if (!unlocked) {
    switch (unlocked.error().kind) {
      case UnlockFailure::Kind::WrongPassword:
        streams.err << kWrongPasswordLine << "\n";
        return kWrongPassword;
      case UnlockFailure::Kind::NotEncrypted:
        return std::nullopt;
      case UnlockFailure::Kind::NoTemporaryFolder:
        // The backup is sound; the place to read its catalogue is not.
        streams.err << "fotolode " << command.name << ": " << unlocked.error().reason << "\n";
        return kUsage;
      case UnlockFailure::Kind::DamagedKeybag:
      case UnlockFailure::Kind::Cancelled:
        streams.err << "fotolode " << command.name << ": the backup's keys cannot be read: " << unlocked.error().reason
                    << "\n";
        return kEncrypted;
    }
  }
  // The list loaded while the backup was locked no longer serves here. Loading again before
  // returning means that reportCatalogue, called next by the export, judges the decrypted
  // catalogue's outcome.
  if (unlocked->mustLoadAgain) loadBackup(backup);
  return std::nullopt;
}

void adviseOnLockedBackup(const BackupModel& backup, std::ostream& err) {
  err << user_texts::kEncryptedTitle << "\n"
      << (backup.delegate().canUnlock() ? kPasswordAdvice : user_texts::kEncryptedText) << "\n";
}

}  // namespace fotolode::cli
