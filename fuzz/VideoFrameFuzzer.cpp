#include <cstddef>
#include <cstdint>

#include "items/VideoFrameDecoder.h"

// A video of a backup, made into its tile: its movie header, its first packets and its picture.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fotolode::ByteView bytes(reinterpret_cast<const std::byte*>(data), size);
  (void)fotolode::VideoFrameDecoder::firstFrame(bytes, 48);
  return 0;
}
