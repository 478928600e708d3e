#include <cstddef>
#include <cstdint>
#include <span>

#include "items/PhotoMetadataReader.h"

// Reads any bytes as a still's metadata: the reader must end, throw nothing and never read
// outside them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fotolode::PhotoMetadataReader::readExif(std::as_bytes(std::span(data, size)));
  return 0;
}
