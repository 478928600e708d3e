#pragma once

#include "platform/Bytes.h"
#include "platform/PropertyList.h"
#include "platform/Result.h"

namespace fotolode {

enum class BinaryPropertyListError {
  BadHeader,
  BadTrailer,
  BadOffset,
  BadObject,
  TooDeep,
  TooLarge,
};

// Reads the binary property-list encoding ("bplist00"). Every offset, count and length is checked
// against the buffer before it is used; references that form a cycle, nest too deeply or expand a
// small file into a huge tree are refused. The recursion is one level per nesting level, so the
// depth bound also bounds the stack (well under a megabyte at the bound).
class BinaryPropertyListParser {
 public:
  static constexpr int kMaxDepth = 128;

  // The bytes of text and data a parse may produce: 32 times the input, and never less than 64 MB.
  // Without shared references a tree holds each stored byte once (UTF-16 text grows by half at
  // most), so only sharing can pass the input's size. Writers share keys and repeated values, a
  // reference of one or two bytes standing for a key of a few dozen: 32 times leaves such files
  // room, and the floor spares small files any doubt. A hostile file that names one large object
  // a hundred thousand times is refused once it has cost this much memory, not gigabytes.
  static std::size_t byteBudget(std::size_t inputSize);

  static Result<PropertyList, BinaryPropertyListError> parse(ByteView bytes);
};

}  // namespace fotolode
