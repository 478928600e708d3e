#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Bytes.h"
#include "platform/TimePoint.h"

namespace fotolode {

// A property-list value, detached from the library that parses it.
class PropertyList {
 public:
  using Array = std::vector<PropertyList>;
  using Dictionary = std::map<std::string, PropertyList, std::less<>>;
  // A reference into a keyed archive's object table.
  struct Uid {
    std::uint64_t index = 0;
    bool operator==(const Uid&) const = default;
  };
  // Integers are kept as their 64 stored bits; binary property lists store negative numbers as
  // two's complement, which asSigned() gives back.
  struct Integer {
    std::uint64_t bits = 0;
    bool operator==(const Integer&) const = default;
  };

  PropertyList() : value_(Dictionary{}) {}
  PropertyList(bool value) : value_(value) {}                      // NOLINT
  PropertyList(Integer value) : value_(value) {}                   // NOLINT
  PropertyList(double value) : value_(value) {}                    // NOLINT
  PropertyList(std::string value) : value_(std::move(value)) {}    // NOLINT
  PropertyList(const char* value) : value_(std::string(value)) {}  // NOLINT
  PropertyList(Bytes value) : value_(std::move(value)) {}          // NOLINT
  PropertyList(TimePoint value) : value_(value) {}                 // NOLINT
  PropertyList(Uid value) : value_(value) {}                       // NOLINT
  PropertyList(Array value) : value_(std::move(value)) {}          // NOLINT
  PropertyList(Dictionary value) : value_(std::move(value)) {}     // NOLINT

  static PropertyList integer(std::int64_t value) { return PropertyList(Integer{static_cast<std::uint64_t>(value)}); }

  const std::string* asString() const { return std::get_if<std::string>(&value_); }
  const Bytes* asData() const { return std::get_if<Bytes>(&value_); }
  // So a large data value can be moved out rather than copied.
  Bytes* asData() { return std::get_if<Bytes>(&value_); }
  const Array* asArray() const { return std::get_if<Array>(&value_); }
  const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&value_); }
  Dictionary* asDictionary() { return std::get_if<Dictionary>(&value_); }
  std::optional<bool> asBool() const;
  std::optional<std::uint64_t> asUnsigned() const;
  std::optional<std::int64_t> asSigned() const;
  std::optional<double> asReal() const;
  std::optional<TimePoint> asDate() const;
  std::optional<Uid> asUid() const;

  // The value of a key when this is a dictionary, else none.
  const PropertyList* get(std::string_view key) const;
  // get(key) as text, when it is text.
  const std::string* stringForKey(std::string_view key) const;

  // A boolean as the platform reads one out of a property list: true, a non-zero number, or text
  // whose first significant character (after blanks, a sign and leading zeros) is Y, y, T, t or a
  // digit 1-9. Anything else is false.
  bool truthValue() const;

  bool operator==(const PropertyList&) const = default;

 private:
  std::variant<bool, Integer, double, std::string, Bytes, TimePoint, Uid, Array, Dictionary> value_;
};

}  // namespace fotolode
