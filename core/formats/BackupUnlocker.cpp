/*
 * Turns a backup password into class keys ready for use. The folder overload takes the keybag and
 * the optional ManifestKey from Manifest.plist and hands them to the byte overload. That one
 * checks sizes, derives a single key through passwordKey, unwraps the password-wrapped class keys
 * with it and then opens the ManifestKey with those. The order runs from cheap checks to the
 * costly derivation, and a failure returns at once with its kind and a reason.
 */
#include "formats/BackupUnlocker.h"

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

UnlockFailure damaged(std::string reason) {
  return UnlockFailure{UnlockFailure::Kind::DamagedKeybag, std::move(reason)};
}

UnlockFailure cancelled() {
  return UnlockFailure{UnlockFailure::Kind::Cancelled, "the unlock was cancelled"};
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
  if (!path) return damaged("the backup has no Manifest.plist, which holds its keys");
  auto manifest = PropertyListReader::readFile(*path);
  if (!manifest || !manifest->asDictionary()) return damaged("Manifest.plist cannot be read as a dictionary");
  const PropertyList* isEncrypted = manifest->get("IsEncrypted");
  // A missing IsEncrypted counts the same as a false one.
  if (isEncrypted == nullptr || !isEncrypted->truthValue()) {
    return UnlockFailure{UnlockFailure::Kind::NotEncrypted, "Manifest.plist does not mark the backup encrypted"};
  }
  const PropertyList* keybag = manifest->get("BackupKeyBag");
  if (keybag == nullptr || keybag->asData() == nullptr) return damaged("Manifest.plist has no BackupKeyBag data");
  std::optional<ByteView> manifestKey;
  if (const PropertyList* value = manifest->get("ManifestKey")) {
    if (value->asData() == nullptr) return damaged("Manifest.plist's ManifestKey is not data");
    // The view does not own its bytes: they belong to the property list, so `manifest` has to
    // outlive the call that uses them.
    manifestKey = ByteView(*value->asData());
    // The file is made and let go at once; having no name, it leaves nothing behind.
    if (auto room = PrivateTemporaryFile::create("Manifest.db", backupFolder); !room) {
      return UnlockFailure{UnlockFailure::Kind::NoTemporaryFolder, room.error()};
    }
  }
  return unlock(*keybag->asData(), manifestKey, password, stop);
}

Result<std::shared_ptr<const BackupKeys>, UnlockFailure> BackupUnlocker::unlock(ByteView keybagBytes,
                                                                                std::optional<ByteView> manifestKey,
                                                                                const SecureBytes& password,
                                                                                const std::stop_token& stop) {
  auto keybag = BackupKeybag::parse(keybagBytes);
  if (!keybag) return damaged(keybag.error().reason);
  // Every check that needs no key comes first: a damaged bag must not cost seconds of derivation.
  std::size_t wrappedByPassword = 0;
  // Class keys not wrapped with the password are passed over here and in the unwrapping loop
  // below, so they never reach the result. Messages count from 1: index 0 is reported as class key
  // 1.
  for (std::size_t i = 0; i < keybag->classKeys.size(); ++i) {
    const KeybagClassKey& classKey = keybag->classKeys[i];
    if (!classKey.wrappedByPassword()) continue;
    ++wrappedByPassword;
    if (classKey.wrappedKey.size() != kWrappedKeySize) {
      return damaged("the WPKY of class key " + std::to_string(i + 1) + " holds " +
                     std::to_string(classKey.wrappedKey.size()) + " bytes, not " + std::to_string(kWrappedKeySize));
    }
  }
  if (wrappedByPassword == 0) return damaged("no class key of the keybag is wrapped with the backup password");
  // Four bytes stand ahead of the wrapped key, so the full length is 4 + 40 = 44.
  if (manifestKey && manifestKey->size() != 4 + kWrappedKeySize) {
    return damaged("the ManifestKey holds " + std::to_string(manifestKey->size()) + " bytes, not " +
                   std::to_string(4 + kWrappedKeySize));
  }

  auto key = passwordKey(*keybag, password, stop);
  // The token is asked before the failure is called damage, since both cases come back as none.
  if (!key && stop.stop_requested()) return cancelled();
  if (!key) return damaged("the key derivation failed");
  std::vector<std::pair<std::uint32_t, SecureBytes>> classKeys;
  std::optional<std::size_t> firstFailure;
  for (std::size_t i = 0; i < keybag->classKeys.size(); ++i) {
    const KeybagClassKey& classKey = keybag->classKeys[i];
    if (!classKey.wrappedByPassword()) continue;
    auto unwrapped = unwrapKey(*key, classKey.wrappedKey);
    if (!unwrapped) {
      // A failure does not end the loop, because whether it means a wrong password or damage is
      // known only once every key has been tried. If the third of five keys fails alone, index 2
      // is kept and the message names class key 3.
      if (!firstFailure) firstFailure = i;
      continue;
    }
    classKeys.emplace_back(classKey.protectionClass, std::move(*unwrapped));
  }
  // A wrong password fails every unwrap; one that fails among others that succeed is damage.
  if (classKeys.empty()) {
    return UnlockFailure{UnlockFailure::Kind::WrongPassword, "the password does not unwrap the backup's class keys"};
  }
  if (firstFailure) {
    return damaged("class key " + std::to_string(*firstFailure + 1) +
                   " does not unwrap, though the others do: the keybag is damaged");
  }

  // Built without a manifest key at first, because unwrapStoredKey needs the class keys in place.
  // The object stays mutable until setManifestKey is done and is shared as const only on return.
  auto keys = std::make_shared<BackupKeys>(std::move(classKeys), std::nullopt);
  if (!manifestKey) return std::shared_ptr<const BackupKeys>(std::move(keys));
  auto catalogueKey = keys->unwrapStoredKey(*manifestKey);
  if (!catalogueKey) return damaged("the ManifestKey does not unwrap with the class key it names");
  keys->setManifestKey(std::move(*catalogueKey));
  return std::shared_ptr<const BackupKeys>(std::move(keys));
}

}  // namespace fotolode
