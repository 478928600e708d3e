#pragma once

#include <compare>
#include <optional>
#include <string_view>

namespace fotolode {

// Compares dotted versions: "5" equals "5.0.0", "10.1" is above "5". Components compare as text in
// which runs of decimal digits compare by value and other characters by code; the shorter list is
// padded with "0". An absent version has no components and so reads as "0".
std::strong_ordering compareVersions(std::optional<std::string_view> left, std::optional<std::string_view> right);

}  // namespace fotolode
