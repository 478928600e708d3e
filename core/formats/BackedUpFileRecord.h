#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Bytes.h"
#include "platform/TimePoint.h"

namespace fotolode {

// What the keyed archive in a Manifest.db row says of one backed-up file.
struct BackedUpFileRecord {
  std::uint64_t size = 0;
  std::optional<TimePoint> lastModified;
  std::optional<TimePoint> birth;
  std::optional<std::uint64_t> mode;
  std::optional<std::uint64_t> protectionClass;
  // As stored, when stored as ASCII text (the catalogue row carries the path in any case).
  std::optional<std::string> relativePath;
  bool hasEncryptionKey = false;
  // The file's key as an encrypted backup stores it: 4 bytes of protection class (little-endian),
  // then the key wrapped with that class's key. Empty when the archive holds no such bytes.
  Bytes encryptionKey;

  // The same fields viewing the archive's own bytes, for a reader that keeps few of them: a load
  // of a large catalogue then makes no copy of a key or a path it does not keep.
  struct View {
    std::uint64_t size = 0;
    std::optional<TimePoint> lastModified;
    std::optional<TimePoint> birth;
    std::optional<std::uint64_t> mode;
    std::optional<std::uint64_t> protectionClass;
    std::optional<std::string_view> relativePath;
    bool hasEncryptionKey = false;
    ByteView encryptionKey;
  };

  // None when the bytes are not a binary keyed archive whose root object is a dictionary.
  static std::optional<BackedUpFileRecord> decode(ByteView archive);
  // The record the view shows, with copies of the bytes it views.
  static BackedUpFileRecord of(const View& view);
  // The same, viewing `archive`, which must outlive the view.
  static std::optional<View> decodeView(ByteView archive);
};

}  // namespace fotolode
