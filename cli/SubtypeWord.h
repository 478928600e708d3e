#pragma once

#include "formats/MediaRecord.h"

namespace fotolode::cli {

// The word --json gives one of the photo library's finer kinds ("live", "slow-motion"), the same
// in every listing.
const char* subtypeWord(MediaSubtype subtype);

}  // namespace fotolode::cli
