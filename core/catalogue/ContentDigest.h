#pragma once

#include <optional>
#include <stop_token>

#include "catalogue/DigestCacheFile.h"
#include "formats/MediaContent.h"

namespace fotolode {

// The SHA-256 of a photo's bytes, read in pieces as the backup keeps them (a file, a decrypting
// stream, or bytes held in memory), so that the memory used does not grow with the photo. None
// where there are no bytes, where reading them fails, or once a stop is requested.
std::optional<ContentSha256> contentDigest(MediaContent content, const std::stop_token& stop = {});

}  // namespace fotolode
