#include <cstddef>
#include <cstdint>

#include "formats/BackedUpFileRecord.h"

// The keyed archive that each Manifest.db row carries for its file, decoded and viewed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fotolode::ByteView bytes(reinterpret_cast<const std::byte*>(data), size);
  auto record = fotolode::BackedUpFileRecord::decode(bytes);
  if (record && record->relativePath) (void)record->relativePath->size();
  auto view = fotolode::BackedUpFileRecord::decodeView(bytes);
  // Every view lies inside the bytes it was read from.
  if (view && !view->encryptionKey.empty() &&
      (view->encryptionKey.data() < bytes.data() ||
       view->encryptionKey.data() + view->encryptionKey.size() > bytes.data() + bytes.size())) {
    __builtin_trap();
  }
  if (view && view->relativePath && !view->relativePath->empty() &&
      (reinterpret_cast<const std::byte*>(view->relativePath->data()) < bytes.data() ||
       reinterpret_cast<const std::byte*>(view->relativePath->data() + view->relativePath->size()) >
           bytes.data() + bytes.size())) {
    __builtin_trap();
  }
  return 0;
}
