#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Bytes.h"

namespace fotolode {

// Reads single values out of a binary property list in place, without building the whole tree:
// for the many small keyed archives of a backup catalogue, where a few fields of each are wanted.
// Every offset and length is checked against the buffer before use; a value that is not there,
// or not of the kind asked for, is none.
class BinaryPropertyListView {
 public:
  using Object = std::size_t;  // an index into the object table

  // None unless the header and trailer are sound.
  static std::optional<BinaryPropertyListView> open(ByteView bytes);

  Object top() const { return top_; }

  // The value under a text key of a dictionary.
  std::optional<Object> valueForKey(Object dictionary, std::string_view key) const;
  // Calls `visit(key, value)` for every entry of a dictionary whose key is ASCII text, in stored
  // order; false when the object is not a sound dictionary.
  template <typename Visit>
  bool forEachEntry(Object dictionary, Visit visit) const {
    auto h = header(dictionary);
    if (!h || (h->marker >> 4) != 0xD || h->count > (tableOffset_ - h->body) / (2 * refSize_)) return false;
    auto entries = static_cast<std::size_t>(h->count);
    for (std::size_t i = 0; i < entries; ++i) {
      auto key = reference(h->body + i * refSize_);
      auto value = reference(h->body + (entries + i) * refSize_);
      if (!key || !value) return false;
      if (auto text = asciiString(*key)) visit(*text, *value);
    }
    return true;
  }
  // The element at a position of an array.
  std::optional<Object> element(Object array, std::size_t position) const;
  std::optional<std::uint64_t> integer(Object object) const;
  std::optional<std::uint64_t> uid(Object object) const;
  // ASCII text as stored; UTF-16 text is not read here (none).
  std::optional<std::string_view> asciiString(Object object) const;
  // The bytes of a data object, in place.
  std::optional<ByteView> data(Object object) const;
  bool isDictionary(Object object) const;

 private:
  struct Header {
    std::uint8_t marker = 0;
    std::size_t body = 0;  // offset just past the marker and any count that follows it
    std::uint64_t count = 0;
  };

  explicit BinaryPropertyListView(ByteView bytes) : bytes_(bytes) {}
  std::uint64_t readUnsigned(std::size_t offset, std::size_t width) const;
  std::optional<Header> header(Object object) const;
  std::optional<Object> reference(std::size_t offset) const;

  ByteView bytes_;
  std::size_t offsetSize_ = 0;
  std::size_t refSize_ = 0;
  std::size_t objectCount_ = 0;
  std::size_t tableOffset_ = 0;
  Object top_ = 0;
};

}  // namespace fotolode
