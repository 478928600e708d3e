/*
 * Finds one device under a backup root, loads and unlocks its backups one after another, and
 * merges them into a library. Ownership runs through OpenedDevice: the catalogue owns the devices
 * and backups, while the device pointer and the library refer into it. Why a backup stayed locked
 * is noted in a map during unlocking and looked up after the merge, when the left-out backups are
 * reported. statusWhenNothingMerged reads the merged library, so it may be called only once
 * openDevice has answered none.
 */
#include "DeviceOpening.h"

#include <map>
#include <ostream>
#include <system_error>

#include <unistd.h>

#include "BackupLoading.h"
#include "BackupUnlocking.h"
#include "ExitStatus.h"
#include "PasswordInput.h"
#include "catalogue/DigestCache.h"
#include "catalogue/UserTexts.h"
#include "platform/TextCase.h"

namespace fotolode::cli {
namespace {

std::string deviceNameText(const DeviceModel& device) {
  return device.name() ? *device.name() : std::string(user_texts::kUnnamedDevice);
}

// An exact match wins at once, even after case-folded candidates were gathered. With devices
// "iPhone" and "IPHONE", asking for "IPHONE" finds the second, and asking for "iphone" finds two
// candidates and answers null. Devices without a name are passed over.
const DeviceModel* findDevice(const BackupController& catalogue, const std::string& name) {
  std::vector<const DeviceModel*> folded;
  const std::string wanted = upperCased(name);
  for (const auto& device : catalogue.devices()) {
    if (!device->name()) continue;
    if (*device->name() == name) return device.get();
    if (upperCased(*device->name()) == wanted) folded.push_back(device.get());
  }
  // Two devices whose names differ only in case are two devices: neither is guessed at.
  return folded.size() == 1 ? folded.front() : nullptr;
}

// Why an encrypted backup stayed locked, for its one line.
enum class StillLocked { NoPassword, NoneUnlocks, KeysUnreadable };

// Tries each password in turn on the backup, and loads its decrypted catalogue once one unlocks
// it. Answers the status to end with where the environment itself is at fault.
std::optional<int> unlockWithAny(const Command& command, BackupModel& backup, std::vector<SecureBytes>& passwords,
                                 CommandStreams streams, StillLocked& why) {
  // An empty list leaves `why` as the caller set it. Answering none means only that the command
  // may go on; the caller has to ask the backup itself whether it is unlocked.
  for (const SecureBytes& password : passwords) {
    auto unlocked = backup.unlock(password);
    if (unlocked) {
      // The load done before unlocking could not use the decrypted catalogue, so it is repeated
      // where the result asks for it.
      if (unlocked->mustLoadAgain) loadBackup(backup);
      return std::nullopt;
    }
    switch (unlocked.error().kind) {
      case UnlockFailure::Kind::WrongPassword:
        why = StillLocked::NoneUnlocks;
        // Continues the loop over the passwords, not the switch. NoneUnlocks therefore stands only
        // if each remaining password is wrong too.
        continue;
      case UnlockFailure::Kind::NotEncrypted:
        return std::nullopt;
      // Ends the whole command, unlike the other failures, which concern this backup alone.
      case UnlockFailure::Kind::NoTemporaryFolder:
        streams.err << "fotolode " << command.name << ": " << unlocked.error().reason << "\n";
        return kUsage;
      case UnlockFailure::Kind::DamagedKeybag:
      // Further passwords are not tried after either of these, and the backup is reported with
      // unreadable keys.
      case UnlockFailure::Kind::Cancelled:
        why = StillLocked::KeysUnreadable;
        return std::nullopt;
    }
  }
  return std::nullopt;
}

void writeLeftOut(const Command& command, const DeviceLibrary::LeftOut& leftOut,
                  const std::map<const BackupModel*, StillLocked>& locked, std::ostream& err) {
  err << "fotolode " << command.name << ": left out " << leftOut.backup->path().string() << ": ";
  if (leftOut.reason == DeviceLibrary::LeftOutReason::CatalogueUnreadable) {
    err << leftOut.backup->loadOutcome().describe() << "\n";
    return;
  }
  auto why = locked.find(leftOut.backup);
  // A left-out backup that has no entry in the map is told of as one for which no password was
  // given.
  switch (why == locked.end() ? StillLocked::NoPassword : why->second) {
    case StillLocked::NoPassword:
      err << "it is encrypted; give its password with --password-file FILE, or run on a terminal to be asked\n";
      break;
    case StillLocked::NoneUnlocks:
      err << "it is encrypted, and no password given unlocks it\n";
      break;
    case StillLocked::KeysUnreadable:
      err << "it is encrypted, and its keys cannot be read\n";
      break;
  }
}

}  // namespace

void declareDeviceOptions(ArgumentParser& parser) {
  parser.option("--device");
  parser.option("--root");
  parser.flag("--not-in-newest");
}

// Answers only the first problem, so --root is named where both options stand without --device.
std::optional<std::string> deviceOptionsAlone(const ArgumentParser& parser) {
  if (parser.value("--device")) return std::nullopt;
  if (parser.value("--root")) return "--root goes with --device";
  if (parser.has("--not-in-newest")) return "--not-in-newest goes with --device";
  return std::nullopt;
}

std::optional<int> openDevice(const Command& command, const std::string& name, const std::filesystem::path& root,
                              const std::optional<std::string>& passwordFile, CommandStreams streams,
                              OpenedDevice& opened) {
  std::error_code error;
  // The error code overload does not throw. Where the check itself fails, as on a denied
  // permission, the command goes on instead of claiming that the folder does not exist.
  if (!std::filesystem::exists(root, error) && !error) {
    streams.err << "fotolode " << command.name << ": " << root.string() << " does not exist\n";
    return kNothingFound;
  }
  // Has to be stored in `opened` before the lookup, since the device pointer found next belongs to
  // it.
  opened.catalogue = std::make_unique<BackupController>(root);
  opened.device = findDevice(*opened.catalogue, name);
  if (!opened.device) {
    streams.err << "fotolode " << command.name << ": no device named " << name;
    if (opened.catalogue->devices().empty()) {
      streams.err << "; there are no backups in " << root.string() << "\n";
    } else {
      streams.err << "; the devices are ";
      const char* separator = "";
      for (const auto& device : opened.catalogue->devices()) {
        streams.err << separator << deviceNameText(*device);
        separator = ", ";
      }
      streams.err << "\n";
    }
    return kNothingFound;
  }

  // Empty means no password file was given, which is not the same as a file that yields no
  // passwords: with a file, the terminal is never asked.
  std::optional<std::vector<SecureBytes>> passwords;
  if (passwordFile) {
    std::string problem;
    passwords = readPasswordLines(*passwordFile, problem);
    if (!passwords) {
      streams.err << "fotolode " << command.name << ": cannot read the passwords from " << *passwordFile << ": "
                  << problem << "\n";
      return kUsage;
    }
  }
  std::map<const BackupModel*, StillLocked> locked;
  std::vector<BackupModel*> backups;
  for (const auto& backup : opened.device->backups()) {
    // Added before the outcome of loading or unlocking is known, so that the merge also receives
    // the backups that fail and can list them as left out.
    backups.push_back(backup.get());
    loadBackup(*backup);
    if (backup->loadOutcome().status == LoadStatus::Truncated) {
      streams.err << "fotolode " << command.name << ": " << backup->loadOutcome().describe() << "\n";
    }
    if (!backup->encrypted() || backup->unlocked()) continue;
    // Stays as it is when there is no terminal, or when the prompt yields no password.
    StillLocked why = StillLocked::NoPassword;
    if (passwords) {
      if (auto status = unlockWithAny(command, *backup, *passwords, streams, why)) return status;
    } else if (::isatty(STDIN_FILENO) == 1) {
      streams.err << backup->path().string() << " is encrypted.\n";
      if (auto password = promptForPassword(streams.err)) {
        std::vector<SecureBytes> one;
        one.push_back(std::move(*password));
        if (auto status = unlockWithAny(command, *backup, one, streams, why)) return status;
      }
    }
    // Asks the backup rather than trusting `why`, which can still say NoneUnlocks when the second
    // of two passwords worked.
    if (!backup->unlocked()) locked[backup.get()] = why;
  }

  DeviceLibrary::Options options;
  options.cacheFolder = DigestCache::defaultFolder();
  // Merging has to wait until the loop has loaded and unlocked each backup. The pointers are
  // handed over and `backups` is not used afterwards; the backups themselves stay with the
  // catalogue.
  auto library = DeviceLibrary::merge(std::move(backups), options);
  // Nothing asks the merge to stop here.
  if (!library) return kNothingFound;
  opened.library.emplace(std::move(library).value());
  for (const auto& leftOut : opened.library->leftOut()) writeLeftOut(command, leftOut, locked, streams.err);
  return std::nullopt;
}

std::optional<int> statusWhenNothingMerged(const Command& command, const OpenedDevice& opened, std::ostream& err) {
  if (!opened.library->backups().empty()) return std::nullopt;
  err << "fotolode " << command.name << ": nothing of " << deviceNameText(*opened.device) << " could be read\n";
  for (const auto& leftOut : opened.library->leftOut()) {
    // One locked backup decides the status, even where others were left out as unreadable, because
    // a password could still change the result.
    if (leftOut.reason == DeviceLibrary::LeftOutReason::Locked) return kEncrypted;
  }
  return kNothingFound;
}

}  // namespace fotolode::cli
