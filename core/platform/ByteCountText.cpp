/*
 * Turns a byte count into short text with a decimal unit: counts under 1000 are written out whole,
 * larger ones are divided by 1000 until the figure fits its unit.
 */
#include "platform/ByteCountText.h"

#include <array>
#include <cstdio>

namespace fotolode {

std::string readableByteCount(std::uint64_t bytes) {
  if (bytes == 1) return "1 byte";
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  static constexpr std::array<const char*, 6> kUnits{"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  // Rounded first, so that 999,950 bytes read "1.0 MB" rather than "1000.0 kB".
  auto rounded = [](double v) { return v < 9.95 ? static_cast<double>(static_cast<long long>(v * 10 + 0.5)) / 10 : v; };
  while (unit + 1 < kUnits.size() && rounded(value) >= 999.5) {
    value /= 1000.0;
    ++unit;
  }
  std::array<char, 32> text{};
  // The limit is 9.95 rather than 10 because "%.1f" would print 9.96 as "10.0": 9,960 bytes read
  // "10 kB".
  if (value < 9.95) std::snprintf(text.data(), text.size(), "%.1f %s", value, kUnits[unit]);
  else std::snprintf(text.data(), text.size(), "%.0f %s", value, kUnits[unit]);
  return text.data();
}

}  // namespace fotolode
