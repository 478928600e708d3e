#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/QuickTimeCreationTime.h"

// Walks the boxes of any bytes as a video's: it must end, and never read outside them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fotolode::quickTimeCreationTime(std::as_bytes(std::span(data, size)));
  return 0;
}
