/*
 * Writes each byte as two digits from a table in the chosen case, into text sized beforehand: 0x3A
 * gives "3a" or "3A".
 */
#include "platform/HexText.h"

namespace fotolode {

std::string hexText(ByteView bytes, HexCase letterCase) {
  const char* digits = letterCase == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text(bytes.size() * 2, '\0');
  std::size_t at = 0;
  for (std::byte b : bytes) {
    auto value = std::to_integer<unsigned>(b);
    text[at++] = digits[value >> 4];
    text[at++] = digits[value & 0x0F];
  }
  return text;
}

}  // namespace fotolode
