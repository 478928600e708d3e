#pragma once

#include <string>

#include "platform/Bytes.h"
#include "platform/Result.h"

namespace fotolode {

// Why a stream stopped before its end: the system's error number where a read failed, 0 where the
// bytes themselves did not check out.
struct StreamFailure {
  int error = 0;
  std::string reason;
};

// Bytes that come in pieces, each made only when asked for, so that a reader's memory does not
// grow with the whole: for content that must be transformed on the way out of a backup.
class ByteStream {
 public:
  virtual ~ByteStream() = default;

  // The next piece, valid until the next call; empty once the stream has ended. A failure means
  // the bytes handed out so far must not be used as the whole.
  virtual Result<ByteView, StreamFailure> next() = 0;
  // Starts again from the first piece, for a writer that must write the bytes a second time;
  // false where the stream cannot.
  virtual bool rewind() = 0;
};

}  // namespace fotolode
