#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Command.h"
#include "catalogue/BackupModel.h"

namespace fotolode::cli {

inline constexpr std::string_view kWrongPasswordLine = "fotolode: the password does not unlock this backup";
// What to do about a backup left locked, where its layout keeps keys that a password unlocks.
inline constexpr std::string_view kPasswordAdvice =
    "Give its backup password (set when encryption was turned on, not the phone's passcode) with --password-file "
    "FILE, or run the command on a terminal to be asked for it.";

// Unlocks a loaded backup that is encrypted, with the password of `passwordFile` or, without one,
// asked for on the terminal when standard input is one; then loads its decrypted catalogue. With
// no password to be had, the backup stays locked and the command goes on as for any encrypted
// backup. Answers the status to end with (a wrong password, a password file that cannot be read,
// keys that cannot be read), or none to go on.
std::optional<int> unlockIfEncrypted(const Command& command, BackupModel& backup,
                                     const std::optional<std::string>& passwordFile, CommandStreams streams);

// For a backup that stays locked: the title, then how to unlock it where a password can, or why
// nothing can be recovered where it cannot (iOS 2 and 3).
void adviseOnLockedBackup(const BackupModel& backup, std::ostream& err);

}  // namespace fotolode::cli
