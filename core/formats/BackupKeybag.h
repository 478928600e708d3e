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
// for PBKDF2-HMAC-SHA1 and, since iOS 10.2, DPSL and DPIC for a first PBKDF2-HMAC-SHA256), each
// at most once; each class key after them starts at a UUID block. Those attributes are only taken
// before the first class key: a block of the same tag among the class keys changes nothing.
struct BackupKeybag {
  Bytes salt;
  std::uint32_t iterations = 0;
  // Both present or both absent.
  std::optional<Bytes> dataProtectionSalt;
  std::optional<std::uint32_t> dataProtectionIterations;
  std::vector<KeybagClassKey> classKeys;

  // Rounds of both derivations together. Real backups ask for 10,000,000 and a few thousand more;
  // twice that is seconds of work, and a bag asking for more would keep the program busy for
  // minutes, which is damage or malice, not a backup.
  static constexpr std::uint64_t kMaximumRounds = 20'000'000;
  static constexpr std::size_t kMaximumSaltSize = 1024;

  bool hasDataProtectionRound() const { return dataProtectionSalt.has_value(); }
  std::uint64_t totalRounds() const { return std::uint64_t{iterations} + dataProtectionIterations.value_or(0); }

  // Every length is checked against the buffer, every number against its range.
  static Result<BackupKeybag, KeybagFailure> parse(ByteView bytes);
};

}  // namespace fotolode
