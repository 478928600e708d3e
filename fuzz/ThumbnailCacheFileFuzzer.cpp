#include <cstddef>
#include <cstdint>

#include "platform/ThumbnailCacheFile.h"

// A file of the thumbnail cache, which any program of the user's could have written: its header
// against its size, and the pixels it then says it holds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fotolode::ByteView bytes(reinterpret_cast<const std::byte*>(data), size);
  auto header = fotolode::ThumbnailCacheFile::parseAny(bytes, size);
  if (header) {
    // What a read would then copy: within the file, by the checks the header passed.
    volatile std::byte last = bytes[static_cast<std::size_t>(header->pixelOffset + header->pixelBytes() - 1)];
    (void)last;
  }
  return 0;
}
