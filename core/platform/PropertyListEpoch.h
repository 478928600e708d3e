#pragma once

#include <cstdint>

namespace fotolode {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
inline constexpr std::int64_t kPropertyListEpochOffset = 978307200;

}  // namespace fotolode
