#pragma once

#include <cstddef>

#include "platform/Bytes.h"

namespace fotolode {

// Writes all of the bytes to `fd`, as many calls as the kernel needs, going on after a signal
// interrupted one: 0 once all are written, else the system's error number of the write that
// failed, EIO for one that wrote nothing (the bytes before it may have been written).
int writeAll(int fd, const std::byte* data, std::size_t size);
inline int writeAll(int fd, ByteView bytes) {
  return writeAll(fd, bytes.data(), bytes.size());
}

}  // namespace fotolode
