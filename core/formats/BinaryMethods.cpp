#include "formats/BinaryMethods.h"

namespace fotolode {

std::uint64_t number(ByteView bytes) {
  switch (bytes.size()) {
    case 1:
    case 2:
    case 4:
    case 8: break;
    default: return 0;
  }
  std::uint64_t value = 0;
  for (std::byte b : bytes) value = (value << 8) | std::to_integer<std::uint64_t>(b);
  return value;
}

std::int64_t bigEndianInt(ByteView bytes) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(number(bytes)));
}

std::string stringWithHexBytes(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(bytes.size() * 2, '\0');
  std::size_t at = 0;
  for (std::byte b : bytes) {
    auto value = std::to_integer<unsigned>(b);
    text[at++] = kDigits[value >> 4];
    text[at++] = kDigits[value & 0x0F];
  }
  return text;
}

}  // namespace fotolode
