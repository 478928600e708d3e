#include "formats/BackupUnlocker.h"

#include "formats/FormatMessages.h"
#include "formats/KeyDerivation.h"
#include "formats/KeyWrap.h"
#include "platform/CaseInsensitiveLookup.h"
#include "platform/PrivateTemporaryFile.h"
#include "platform/PropertyListReader.h"

namespace fotolode {
namespace {

constexpr std::size_t kKeySize = 32;
// A 256-bit key and the 8 bytes of the wrap's integrity check.
constexpr std::size_t kWrappedKeySize = kKeySize + 8;

UnlockFailure damaged(TranslatableText reason) {
  return UnlockFailure::of(UnlockFailure::Kind::DamagedKeybag, std::move(reason));
}

UnlockFailure cancelled() {
  return UnlockFailure::of(UnlockFailure::Kind::Cancelled, TranslatableText(format_messages::kUnlockCancelled));
}

std::uint64_t count(std::size_t value) {
  return static_cast<std::uint64_t>(value);
}

}  // namespace

// Where the bag has two rounds, the 32-byte output of the first is the password of the second, so
// swapping the rounds or their digests would give a different key. None also stands for refused
// round counts, so a caller has to ask the stop token which of the two happened.
std::optional<SecureBytes> BackupUnlocker::passwordKey(const BackupKeybag& keybag, const SecureBytes& password,
                                                       const std::stop_token& stop) {
  // Tested before any hashing, so that a bag asking for too many rounds ends here instead of
  // holding the thread.
  if (keybag.iterations == 0 || keybag.totalRounds() > BackupKeybag::kMaximumRounds) return std::nullopt;
  if (!keybag.hasDataProtectionRound()) {
    return KeyDerivation::pbkdf2(password.view(), keybag.salt, keybag.iterations, KeyDerivationDigest::Sha1, kKeySize,
                                 stop);
  }
  auto first = KeyDerivation::pbkdf2(password.view(), *keybag.dataProtectionSalt, *keybag.dataProtectionIterations,
                                     KeyDerivationDigest::Sha256, kKeySize, stop);
  if (!first) return std::nullopt;
  return KeyDerivation::pbkdf2(first->view(), keybag.salt, keybag.iterations, KeyDerivationDigest::Sha1, kKeySize,
                               stop);
}

Result<std::shared_ptr<const BackupKeys>, UnlockFailure> BackupUnlocker::unlock(
    const std::filesystem::path& backupFolder, const SecureBytes& password, const std::stop_token& stop) {
  auto path = CaseInsensitiveLookup::find(backupFolder, "Manifest.plist");
  if (!path) return damaged(TranslatableText(format_messages::kNoManifestPlist));
  auto manifest = PropertyListReader::readFile(*path);
  if (!manifest || !manifest->asDictionary())
    return damaged(TranslatableText(format_messages::kManifestPlistUnreadable));
  const PropertyList* isEncrypted = manifest->get("IsEncrypted");
  if (isEncrypted == nullptr || !isEncrypted->truthValue()) {
    return UnlockFailure::of(UnlockFailure::Kind::NotEncrypted, TranslatableText(format_messages::kNotMarkedEncrypted));
  }
  const PropertyList* keybag = manifest->get("BackupKeyBag");
  if (keybag == nullptr || keybag->asData() == nullptr) return damaged(TranslatableText(format_messages::kNoKeybag));
  std::optional<ByteView> manifestKey;
  if (const PropertyList* value = manifest->get("ManifestKey")) {
    if (value->asData() == nullptr) return damaged(TranslatableText(format_messages::kManifestKeyNotData));
    manifestKey = ByteView(*value->asData());
    // The file is made and let go at once; having no name, it leaves nothing behind.
    if (auto room = PrivateTemporaryFile::create("Manifest.db", backupFolder); !room) {
      return UnlockFailure::of(UnlockFailure::Kind::NoTemporaryFolder, TranslatableText::asWritten(room.error()));
    }
  }
  return unlock(*keybag->asData(), manifestKey, password, stop);
}

Result<std::shared_ptr<const BackupKeys>, UnlockFailure> BackupUnlocker::unlock(ByteView keybagBytes,
                                                                                std::optional<ByteView> manifestKey,
                                                                                const SecureBytes& password,
                                                                                const std::stop_token& stop) {
  auto keybag = BackupKeybag::parse(keybagBytes);
  if (!keybag) return damaged(TranslatableText::asWritten(keybag.error().reason));
  // Every check that needs no key comes first: a damaged bag must not cost seconds of derivation.
  std::size_t wrappedByPassword = 0;
  for (std::size_t i = 0; i < keybag->classKeys.size(); ++i) {
    const KeybagClassKey& classKey = keybag->classKeys[i];
    if (!classKey.wrappedByPassword()) continue;
    ++wrappedByPassword;
    if (classKey.wrappedKey.size() != kWrappedKeySize) {
      return damaged(TranslatableText(format_messages::kWrappedKeySize,
                                      {count(i + 1), count(classKey.wrappedKey.size()), count(kWrappedKeySize)}));
    }
  }
  if (wrappedByPassword == 0) return damaged(TranslatableText(format_messages::kNoPasswordClassKey));
  if (manifestKey && manifestKey->size() != 4 + kWrappedKeySize) {
    return damaged(
        TranslatableText(format_messages::kManifestKeySize, {count(manifestKey->size()), count(4 + kWrappedKeySize)}));
  }

  auto key = passwordKey(*keybag, password, stop);
  if (!key && stop.stop_requested()) return cancelled();
  if (!key) return damaged(TranslatableText(format_messages::kDerivationFailed));
  std::vector<std::pair<std::uint32_t, SecureBytes>> classKeys;
  std::optional<std::size_t> firstFailure;
  for (std::size_t i = 0; i < keybag->classKeys.size(); ++i) {
    const KeybagClassKey& classKey = keybag->classKeys[i];
    if (!classKey.wrappedByPassword()) continue;
    auto unwrapped = unwrapKey(*key, classKey.wrappedKey);
    if (!unwrapped) {
      if (!firstFailure) firstFailure = i;
      continue;
    }
    classKeys.emplace_back(classKey.protectionClass, std::move(*unwrapped));
  }
  // A wrong password fails every unwrap; one that fails among others that succeed is damage.
  if (classKeys.empty()) {
    return UnlockFailure::of(UnlockFailure::Kind::WrongPassword, TranslatableText(format_messages::kWrongPassword));
  }
  if (firstFailure) {
    return damaged(TranslatableText(format_messages::kOneClassKeyDamaged, {count(*firstFailure + 1)}));
  }

  auto keys = std::make_shared<BackupKeys>(std::move(classKeys), std::nullopt);
  if (!manifestKey) return std::shared_ptr<const BackupKeys>(std::move(keys));
  auto catalogueKey = keys->unwrapStoredKey(*manifestKey);
  if (!catalogueKey) return damaged(TranslatableText(format_messages::kManifestKeyNotUnwrapped));
  keys->setManifestKey(std::move(*catalogueKey));
  return std::shared_ptr<const BackupKeys>(std::move(keys));
}

}  // namespace fotolode
