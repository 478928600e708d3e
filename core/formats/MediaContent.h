#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "platform/ByteStream.h"
#include "platform/Bytes.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {

// An item's bytes, opened the one way its layout keeps them: a file of the backup that holds
// exactly them (copied in pieces), a stream that transforms a file on the way (decrypts it), or
// bytes in memory; nothing where they cannot be reached.
using MediaContent = std::variant<std::monostate, ReadOnlyFile, std::unique_ptr<ByteStream>, Bytes>;

// The whole of the content in memory, or none where there is none or reading it failed.
std::optional<Bytes> wholeBytes(MediaContent content);

}  // namespace fotolode
