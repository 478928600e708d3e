#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "catalogue/DigestCacheFile.h"

// A digest cache file is planted by whoever can write to the user's cache folder: any bytes must
// be refused or read back whole, and what is read must write out as the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fotolode::ByteView bytes(reinterpret_cast<const std::byte*>(data), size);
  auto file = fotolode::DigestCacheFile::parse(bytes);
  if (file) {
    const fotolode::Bytes again = file->serialized();
    if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin())) __builtin_trap();
  }
  return 0;
}
