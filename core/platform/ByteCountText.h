#pragma once

#include <cstdint>
#include <string>

#include "platform/TranslatableText.h"

namespace fotolode {

// A size as a person reads it, in the decimal units file managers use: "512 bytes", "1 byte",
// "2.1 MB", "14 GB" (one decimal below ten units, none from ten up).
std::string readableByteCount(std::uint64_t bytes);
// The same for the window to translate: its unit's text with the number to fill in.
TranslatableText readableByteCountText(std::uint64_t bytes);

}  // namespace fotolode
