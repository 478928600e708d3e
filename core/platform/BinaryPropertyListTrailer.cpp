/*
 * Reads the fixed-size trailer at the end of the buffer and accepts it only when its fields agree
 * with one another and with the buffer's size, so readers can index the offset table without
 * checking its extent again.
 */
#include "platform/BinaryPropertyListTrailer.h"

#include "platform/BigEndian.h"

namespace fotolode {

std::optional<BinaryPropertyListTrailer> BinaryPropertyListTrailer::read(ByteView bytes, Fault* fault) {
  auto refuse = [fault](Fault why) -> std::optional<BinaryPropertyListTrailer> {
    if (fault) *fault = why;
    return std::nullopt;
  };
  if (bytes.size() < kHeaderSize + kSize || asText(bytes.first(kHeaderSize)) != "bplist00") {
    return refuse(Fault::BadHeader);
  }
  const std::size_t trailer = bytes.size() - kSize;
  BinaryPropertyListTrailer result;
  result.offsetSize = std::to_integer<std::size_t>(bytes[trailer + 6]);
  result.refSize = std::to_integer<std::size_t>(bytes[trailer + 7]);
  std::uint64_t count = readBigEndian(bytes, trailer + 8, 8);
  std::uint64_t top = readBigEndian(bytes, trailer + 16, 8);
  std::uint64_t table = readBigEndian(bytes, trailer + 24, 8);
  if (result.offsetSize < 1 || result.offsetSize > 8 || result.refSize < 1 || result.refSize > 8) {
    return refuse(Fault::BadTrailer);
  }
  // table < trailer has to hold before the subtraction in the next test, which would wrap
  // otherwise.
  if (count == 0 || top >= count || table < kHeaderSize || table >= trailer) return refuse(Fault::BadTrailer);
  // Dividing the room avoids count * offsetSize, which a huge count could overflow. Ten bytes at
  // width 2 hold five entries, so a count of 6 is refused.
  if ((trailer - table) / result.offsetSize < count) return refuse(Fault::BadTrailer);
  result.objectCount = static_cast<std::size_t>(count);
  result.top = static_cast<std::size_t>(top);
  result.tableOffset = static_cast<std::size_t>(table);
  return result;
}

}  // namespace fotolode
