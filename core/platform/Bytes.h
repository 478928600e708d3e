/*
 * Names the byte buffer and byte view types and converts between them and text; asBytes and asText
 * borrow the caller's memory, while toBytes copies it.
 */
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace fotolode {

using Bytes = std::vector<std::byte>;
using ByteView = std::span<const std::byte>;

inline ByteView asBytes(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

inline std::string_view asText(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline Bytes toBytes(std::string_view text) {
  auto view = asBytes(text);
  return {view.begin(), view.end()};
}

}  // namespace fotolode
