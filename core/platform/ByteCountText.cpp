#include "platform/ByteCountText.h"

#include <array>
#include <cstdio>

namespace fotolode {
namespace {

constexpr std::string_view kOneByte = FOTOLODE_TEXT("Fotolode", "1 byte");
constexpr std::string_view kBytes = FOTOLODE_TEXT("Fotolode", "%ld bytes");
// A number of the unit with one decimal or none, as written in English ("2.1", "14").
constexpr std::array<std::string_view, 6> kUnits{
    FOTOLODE_TEXT("Fotolode", "%@ kB"), FOTOLODE_TEXT("Fotolode", "%@ MB"), FOTOLODE_TEXT("Fotolode", "%@ GB"),
    FOTOLODE_TEXT("Fotolode", "%@ TB"), FOTOLODE_TEXT("Fotolode", "%@ PB"), FOTOLODE_TEXT("Fotolode", "%@ EB")};

}  // namespace

std::string readableByteCount(std::uint64_t bytes) {
  return readableByteCountText(bytes).english();
}

TranslatableText readableByteCountText(std::uint64_t bytes) {
  if (bytes == 1) return TranslatableText(kOneByte);
  if (bytes < 1000) return TranslatableText(kBytes, {bytes});
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  // Rounded first, so that 999,950 bytes read "1.0 MB" rather than "1000.0 kB".
  auto rounded = [](double v) { return v < 9.95 ? static_cast<double>(static_cast<long long>(v * 10 + 0.5)) / 10 : v; };
  while (unit + 1 < kUnits.size() && rounded(value) >= 999.5) {
    value /= 1000.0;
    ++unit;
  }
  std::array<char, 32> number{};
  if (value < 9.95) std::snprintf(number.data(), number.size(), "%.1f", value);
  else std::snprintf(number.data(), number.size(), "%.0f", value);
  return TranslatableText(kUnits[unit], {std::string(number.data())});
}

}  // namespace fotolode
