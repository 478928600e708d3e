#include <cstddef>
#include <cstdint>

#include "items/HeicConversion.h"

// A HEIC still of a backup, made into a JPEG by a compatible export.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fotolode::ByteView bytes(reinterpret_cast<const std::byte*>(data), size);
  if (fotolode::HeicConversion::isHeic(bytes)) (void)fotolode::HeicConversion::toJpeg(bytes);
  return 0;
}
