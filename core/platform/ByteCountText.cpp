#include "platform/ByteCountText.h"

#include <array>
#include <charconv>

#include "platform/SystemLog.h"

namespace fotolode {
namespace {

constexpr std::string_view kOneByte = FOTOLODE_TEXT("Fotolode", "1 byte");
constexpr std::string_view kBytes = FOTOLODE_TEXT("Fotolode", "%ld bytes");
// A number of the unit with one decimal or none, as written in English ("2.1", "14").
constexpr std::array<std::string_view, 6> kUnits{
    FOTOLODE_TEXT("Fotolode", "%@ kB"), FOTOLODE_TEXT("Fotolode", "%@ MB"), FOTOLODE_TEXT("Fotolode", "%@ GB"),
    FOTOLODE_TEXT("Fotolode", "%@ TB"), FOTOLODE_TEXT("Fotolode", "%@ PB"), FOTOLODE_TEXT("Fotolode", "%@ EB")};

// Which text a size takes, and the number it is filled with (none for one byte).
struct ByteCountParts {
  std::string_view pattern;
  std::array<char, 32> number{};
  std::size_t length = 0;
};

ByteCountParts partsOf(std::uint64_t bytes) {
  ByteCountParts parts;
  auto write = [&parts](auto value, auto... format) {
    auto written = std::to_chars(parts.number.data(), parts.number.data() + parts.number.size(), value, format...);
    parts.length = static_cast<std::size_t>(written.ptr - parts.number.data());
  };
  if (bytes == 1) {
    parts.pattern = kOneByte;
    return parts;
  }
  if (bytes < 1000) {
    parts.pattern = kBytes;
    write(bytes);
    return parts;
  }
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  // Rounded first, so that 999,950 bytes read "1.0 MB" rather than "1000.0 kB".
  auto rounded = [](double v) { return v < 9.95 ? static_cast<double>(static_cast<long long>(v * 10 + 0.5)) / 10 : v; };
  while (unit + 1 < kUnits.size() && rounded(value) >= 999.5) {
    value /= 1000.0;
    ++unit;
  }
  parts.pattern = kUnits[unit];
  // Rounded as printf's "%.1f" and "%.0f" round, the decimal nearest the exact value.
  write(value, std::chars_format::fixed, value < 9.95 ? 1 : 0);
  return parts;
}

}  // namespace

std::string readableByteCount(std::uint64_t bytes) {
  // Filled here rather than through a TranslatableText made for the purpose: a listing writes a
  // size on each of tens of thousands of lines.
  const ByteCountParts parts = partsOf(bytes);
  return SystemLog::fill(parts.pattern, [&parts] { return std::string(parts.number.data(), parts.length); });
}

TranslatableText readableByteCountText(std::uint64_t bytes) {
  if (bytes == 1) return TranslatableText(kOneByte);
  if (bytes < 1000) return TranslatableText(kBytes, {bytes});
  const ByteCountParts parts = partsOf(bytes);
  return TranslatableText(parts.pattern, {std::string(parts.number.data(), parts.length)});
}

}  // namespace fotolode
