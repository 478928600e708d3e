#include "formats/BackupKeys.h"

#include "formats/KeyWrap.h"

namespace fotolode {

const SecureBytes* BackupKeys::classKey(std::uint32_t protectionClass) const {
  for (const auto& [number, key] : classKeys_) {
    if (number == protectionClass) return &key;
  }
  return nullptr;
}

std::optional<SecureBytes> BackupKeys::unwrapStoredKey(ByteView stored) const {
  if (stored.size() < 4) return std::nullopt;
  std::uint32_t protectionClass = 0;
  for (std::size_t i = 4; i-- > 0;)
    protectionClass = (protectionClass << 8) | std::to_integer<std::uint32_t>(stored[i]);
  const SecureBytes* key = classKey(protectionClass);
  if (key == nullptr) return std::nullopt;
  auto unwrapped = unwrapKey(*key, stored.subspan(4));
  if (!unwrapped || unwrapped->size() != 32) return std::nullopt;
  return unwrapped;
}

}  // namespace fotolode
