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
// small file into a huge tree are refused.
class BinaryPropertyListParser {
 public:
  static constexpr int kMaxDepth = 128;

  static Result<PropertyList, BinaryPropertyListError> parse(ByteView bytes);
};

}  // namespace fotolode
