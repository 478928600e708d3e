#pragma once

#include <cstdint>
#include <string>

namespace fotolode::cli {

// A count as a person reads it, its digits in groups of three: "30,000".
std::string groupedCount(std::uint64_t count);

}  // namespace fotolode::cli
