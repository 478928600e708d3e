#pragma once

#include <utility>

#include "platform/ByteStream.h"

namespace fotolode {

// A stream that fails at once, with its reason: for content that is there but cannot be read as
// it must be (a file whose key does not unwrap), so that the failure says what is wrong instead of
// passing for content the backup does not hold.
class FailedStream final : public ByteStream {
 public:
  explicit FailedStream(StreamFailure failure) : failure_(std::move(failure)) {}

  Result<ByteView, StreamFailure> next() override { return failure_; }
  bool rewind() override { return true; }

 private:
  StreamFailure failure_;
};

}  // namespace fotolode
