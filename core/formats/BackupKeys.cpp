/*
 * Finds the class key that a file's stored key names and unwraps the file's key with it, giving a
 * reason in words at whichever step fails.
 */
#include "formats/BackupKeys.h"

#include "formats/KeyWrap.h"

namespace fotolode {

// The pointer leads into this object's own list, so it must not outlive the object.
const SecureBytes* BackupKeys::classKey(std::uint32_t protectionClass) const {
  for (const auto& [number, key] : classKeys_) {
    if (number == protectionClass) return &key;
  }
  return nullptr;
}

Result<SecureBytes, std::string> BackupKeys::unwrapStoredKey(ByteView stored) const {
  if (stored.size() < 4) {
    return "the file's stored key holds " + std::to_string(stored.size()) +
           " bytes, too few to name its protection class";
  }
  std::uint32_t protectionClass = 0;
  // The last byte goes in first, as little-endian order needs: 03 00 00 00 gives 3. The test
  // compares before it decrements, so the unsigned index ends at 0.
  for (std::size_t i = 4; i-- > 0;)
    protectionClass = (protectionClass << 8) | std::to_integer<std::uint32_t>(stored[i]);
  const std::string which = "protection class " + std::to_string(protectionClass);
  const SecureBytes* key = classKey(protectionClass);
  if (key == nullptr) return "the file's stored key names " + which + ", whose key the backup password does not unlock";
  auto unwrapped = unwrapKey(*key, stored.subspan(4));
  if (!unwrapped) return "the file's stored key does not unwrap with the key of " + which + ": damage";
  if (unwrapped->size() != 32) {
    return "the file's stored key unwraps to " + std::to_string(unwrapped->size()) + " bytes, not a 256-bit key";
  }
  return std::move(*unwrapped);
}

}  // namespace fotolode
