#include <cstddef>
#include <cstdint>

#include "formats/BackupKeybag.h"
#include "formats/BackupKeys.h"
#include "formats/ContentDecryption.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fotolode::ByteView bytes(reinterpret_cast<const std::byte*>(data), size);
  auto bag = fotolode::BackupKeybag::parse(bytes);
  if (bag) {
    // Walk what came back, as the unlocker does before it derives a key (which the fuzzer skips:
    // a sound bag may ask for millions of rounds).
    std::size_t wrapped = 0;
    for (const auto& classKey : bag->classKeys)
      wrapped += classKey.wrappedByPassword() ? classKey.wrappedKey.size() : 0;
    (void)wrapped;
  }
  // The same bytes as a stored file key under a known class key, and as a last block's padding.
  std::vector<std::pair<std::uint32_t, fotolode::SecureBytes>> classKeys;
  classKeys.emplace_back(3, fotolode::SecureBytes(32));
  fotolode::BackupKeys keys(std::move(classKeys), std::nullopt);
  (void)keys.unwrapStoredKey(bytes);
  if (size >= 16) (void)fotolode::paddingLength(bytes.last(16));
  return 0;
}
