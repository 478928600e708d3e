#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/SecureBytes.h"
#include "platform/Bytes.h"
#include "platform/Result.h"

namespace fotolode {

// The keys an encrypted backup's password unlocks: one class key per protection class and, for
// backups since iOS 10.2, the key of the catalogue (Manifest.db). Only ever in memory; wiped when
// the last holder lets go. Immutable once made, so any thread may read it.
class BackupKeys {
 public:
  BackupKeys(std::vector<std::pair<std::uint32_t, SecureBytes>> classKeys, std::optional<SecureBytes> manifestKey)
      : classKeys_(std::move(classKeys)), manifestKey_(std::move(manifestKey)) {}

  const SecureBytes* classKey(std::uint32_t protectionClass) const;
  const std::optional<SecureBytes>& manifestKey() const { return manifestKey_; }
  // Set while the keys are being made, before anyone else holds them.
  void setManifestKey(SecureBytes key) { manifestKey_ = std::move(key); }

  // A stored key: 4 bytes of protection class (little-endian), then the key wrapped with that
  // class's key. The reason, in plain words, when the class is unknown or the key does not unwrap
  // to 256 bits.
  Result<SecureBytes, std::string> unwrapStoredKey(ByteView stored) const;

  std::size_t classKeyCount() const { return classKeys_.size(); }

 private:
  std::vector<std::pair<std::uint32_t, SecureBytes>> classKeys_;
  std::optional<SecureBytes> manifestKey_;
};

}  // namespace fotolode
