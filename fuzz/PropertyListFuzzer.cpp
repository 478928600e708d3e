#include <cstddef>
#include <cstdint>

#include "platform/PropertyListReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = fotolode::PropertyListReader::parse(fotolode::ByteView(reinterpret_cast<const std::byte*>(data), size));
  if (parsed) {
    // Walk what came back, as the readers do.
    (void)parsed->stringForKey("Device Name");
    (void)parsed->truthValue();
  }
  return 0;
}
