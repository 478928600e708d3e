/*
 * Splits both versions at their dots, pads the shorter list with "0", and lets the first pair of
 * components that differs decide. Within a component, two cursors move along together, taking a
 * whole digit run at a time where both sides have one and a single character otherwise.
 */
#include "platform/VersionComparison.h"

#include <string>
#include <vector>

namespace fotolode {
namespace {

std::vector<std::string_view> components(std::optional<std::string_view> version) {
  std::vector<std::string_view> parts;
  if (!version) return parts;
  std::string_view rest = *version;
  for (;;) {
    std::size_t dot = rest.find('.');
    // Without a dot left, substr takes the whole rest; "5." gives "5" and an empty part.
    parts.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return parts;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digit runs of any length compare by value without overflow: drop leading zeros, then the longer
// run is larger, then the digits decide.
std::strong_ordering compareDigitRuns(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::strong_ordering compareComponent(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t endA = i;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      std::size_t endB = j;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      // "b10" is above "b9" here, since 10 has more digits. Equal runs may differ in length ("01"
      // and "1"), so each cursor moves to its own end.
      if (auto order = compareDigitRuns(a.substr(i, endA - i), b.substr(j, endB - j)); order != 0) return order;
      i = endA;
      j = endB;
      continue;
    }
    // Unsigned, so bytes above 0x7F sort after ASCII even where char is signed.
    auto left = static_cast<unsigned char>(a[i]);
    auto right = static_cast<unsigned char>(b[j]);
    if (left != right) return left <=> right;
    ++i;
    ++j;
  }
  // One side has run out: "1b" is above "1".
  return (a.size() - i) <=> (b.size() - j);
}

}  // namespace

std::strong_ordering compareVersions(std::optional<std::string_view> left, std::optional<std::string_view> right) {
  auto a = components(left);
  auto b = components(right);
  while (a.size() < b.size()) a.push_back("0");
  while (b.size() < a.size()) b.push_back("0");
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (auto order = compareComponent(a[k], b[k]); order != 0) return order;
  }
  return std::strong_ordering::equal;
}

}  // namespace fotolode
