#include <cstddef>
#include <cstdint>

#include "formats/BackedUpFileRecord.h"

// The keyed archive that each Manifest.db row carries for its file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto record =
      fotolode::BackedUpFileRecord::decode(fotolode::ByteView(reinterpret_cast<const std::byte*>(data), size));
  if (record && record->relativePath) (void)record->relativePath->size();
  return 0;
}
