#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "formats/iOS5MBDBReader.h"

// Whatever the bytes, the pass ends, moves only forward and reads nothing outside the buffer (the
// sanitizers see to that), and every record answers every one of its keys.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto folder = std::make_shared<const std::filesystem::path>("/backup");
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  fotolode::iOS5MBDBReader reader(fotolode::Bytes(bytes, bytes + size));
  std::size_t records = 0;
  std::uint64_t position = reader.position();
  while (auto record = reader.nextEntry()) {
    if (reader.position() <= position || reader.position() > size) std::abort();
    position = reader.position();
    // Every record takes at least 50 bytes.
    if (++records * 50 > size) std::abort();
    for (const auto& key : record->keys()) {
      if (!record->value(key)) std::abort();
    }
    record->setBackupFolder(folder);
    if (record->filename()->size() != 40) std::abort();
    (void)record->uniquePath();
  }
  if (reader.nextEntry()) std::abort();
  return 0;
}
