#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "platform/Result.h"

namespace fotolode {

// One class key of a keybag: the key that wraps the file keys of one protection class.
struct KeybagClassKey {
  std::uint32_t protectionClass = 0;
  // Bit 2 (value 2): wrapped with the key derived from the backup password.
  std::uint32_t wrap = 0;
  std::uint32_t keyType = 0;
  Bytes wrappedKey;

  static constexpr std::uint32_t kWrappedByPassword = 2;
  bool wrappedByPassword() const { return (wrap & kWrappedByPassword) != 0; }
};

// Why a keybag cannot be used, in plain words ("the keybag ends inside block 7").
struct KeybagFailure {
  std::string reason;
};

// The "BackupKeyBag" of an encrypted backup's Manifest.plist: blocks of a 4-byte tag, a 4-byte
// big-endian length and the value. The bag's own attributes come first (among them SALT and ITER
// for PBKDF2-HMAC-SHA1 and, since iOS 10.2, DPSL and DPIC for a first PBKDF2-HMAC-SHA256); each
// class key after them starts at a UUID block.
struct BackupKeybag {
  Bytes salt;
  std::uint32_t iterations = 0;
  // Both present or both absent.
  std::optional<Bytes> dataProtectionSalt;
  std::optional<std::uint32_t> dataProtectionIterations;
  std::vector<KeybagClassKey> classKeys;

  // Far above the 10,000,000 rounds real backups ask for: a bag asking for more would keep the
  // program busy for minutes or hours, which is damage or malice, not a backup.
  static constexpr std::uint32_t kMaximumRounds = 100'000'000;
  static constexpr std::size_t kMaximumSaltSize = 1024;

  bool hasDataProtectionRound() const { return dataProtectionSalt.has_value(); }

  // Every length is checked against the buffer, every number against its range.
  static Result<BackupKeybag, KeybagFailure> parse(ByteView bytes);
};

}  // namespace fotolode
