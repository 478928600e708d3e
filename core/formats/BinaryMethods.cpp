#include "formats/BinaryMethods.h"

namespace fotolode {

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
