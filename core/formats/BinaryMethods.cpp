/*
 * Writes bytes as upper-case hexadecimal text by way of hexText.
 */
#include "formats/BinaryMethods.h"

#include "platform/HexText.h"

namespace fotolode {

std::string stringWithHexBytes(ByteView bytes) {
  return hexText(bytes, HexCase::Upper);
}

}  // namespace fotolode
