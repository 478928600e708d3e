#pragma once

#include <cstdint>
#include <string>

namespace fotolode::cli {

// A count as a person reads it, its digits in groups of three: "30,000".
std::string groupedCount(std::uint64_t count);

// Photos and videos counted apart, as the window counts them: "1,204 photos, 37 videos",
// "1 photo, 1 video". The videos only where there are some, and then the photos only where there
// are some: "30,000 photos", "0 photos", "3 videos".
std::string photoAndVideoCount(std::uint64_t photos, std::uint64_t videos);

}  // namespace fotolode::cli
