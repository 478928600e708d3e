/*
 * Reads a property-list value as one particular type, without converting between types: each
 * accessor gives nothing when the variant holds another alternative. Lookups by key build on that,
 * so a missing key and a value that is no dictionary look the same to the caller. truthValue() is
 * the lenient reading, trying the accessors in turn.
 */
#include "platform/PropertyList.h"

#include <cctype>

namespace fotolode {

std::optional<bool> PropertyList::asBool() const {
  if (const bool* value = std::get_if<bool>(&value_)) return *value;
  return std::nullopt;
}

std::optional<std::uint64_t> PropertyList::asUnsigned() const {
  // A stored negative comes back as its two's complement: -1 reads as 18446744073709551615 here
  // and as -1 from asSigned().
  if (const Integer* value = std::get_if<Integer>(&value_)) return value->bits;
  return std::nullopt;
}

std::optional<std::int64_t> PropertyList::asSigned() const {
  if (const Integer* value = std::get_if<Integer>(&value_)) return static_cast<std::int64_t>(value->bits);
  return std::nullopt;
}

std::optional<double> PropertyList::asReal() const {
  if (const double* value = std::get_if<double>(&value_)) return *value;
  return std::nullopt;
}

std::optional<TimePoint> PropertyList::asDate() const {
  if (const TimePoint* value = std::get_if<TimePoint>(&value_)) return *value;
  return std::nullopt;
}

std::optional<PropertyList::Uid> PropertyList::asUid() const {
  if (const Uid* value = std::get_if<Uid>(&value_)) return *value;
  return std::nullopt;
}

const PropertyList* PropertyList::get(std::string_view key) const {
  const Dictionary* dictionary = asDictionary();
  if (!dictionary) return nullptr;
  // The map's transparent comparison lets the string_view be looked up without building a string.
  auto found = dictionary->find(key);
  return found == dictionary->end() ? nullptr : &found->second;
}

const std::string* PropertyList::stringForKey(std::string_view key) const {
  const PropertyList* value = get(key);
  return value ? value->asString() : nullptr;
}

bool PropertyList::truthValue() const {
  if (auto value = asBool()) return *value;
  if (auto value = asUnsigned()) return *value != 0;
  if (auto value = asReal()) return *value != 0.0;
  if (const std::string* text = asString()) {
    // " -007" passes the blank, the sign and the zeros and stops at '7', so it is true; "0.5"
    // stops at '.', so it is false.
    std::size_t i = 0;
    while (i < text->size() && std::isspace(static_cast<unsigned char>((*text)[i]))) ++i;
    if (i < text->size() && ((*text)[i] == '+' || (*text)[i] == '-')) ++i;
    while (i < text->size() && (*text)[i] == '0') ++i;
    // Empty text, and text of nothing but blanks, a sign and zeros, ends here.
    if (i == text->size()) return false;
    char c = (*text)[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
  }
  return false;
}

}  // namespace fotolode
