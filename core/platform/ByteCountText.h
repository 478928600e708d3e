#pragma once

#include <cstdint>
#include <string>

namespace fotolode {

// A size as a person reads it, in the decimal units file managers use: "512 bytes", "1 byte",
// "2.1 MB", "14 GB" (one decimal below ten units, none from ten up).
std::string readableByteCount(std::uint64_t bytes);

}  // namespace fotolode
