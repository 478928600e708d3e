#include "formats/BackedUpFileRecord.h"

#include "platform/PropertyListReader.h"

namespace fotolode {
namespace {

// The object a keyed-archive reference points to, or none.
const PropertyList* resolve(const PropertyList::Array& objects, const PropertyList* value) {
  if (!value) return nullptr;
  if (auto uid = value->asUid()) {
    if (uid->index >= objects.size()) return nullptr;
    return &objects[static_cast<std::size_t>(uid->index)];
  }
  return value;
}

std::optional<TimePoint> unixTime(const PropertyList* value) {
  if (!value) return std::nullopt;
  if (auto seconds = value->asSigned()) {
    // Far outside any device's clock: damage, not a date.
    if (*seconds < -(std::int64_t{1} << 33) || *seconds > (std::int64_t{1} << 33)) return std::nullopt;
    return timeFromUnixSeconds(*seconds);
  }
  return std::nullopt;
}

}  // namespace

std::optional<BackedUpFileRecord> BackedUpFileRecord::decode(ByteView archive) {
  auto parsed = PropertyListReader::parse(archive);
  if (!parsed) return std::nullopt;
  const PropertyList* objectsValue = parsed->get("$objects");
  const PropertyList::Array* objects = objectsValue ? objectsValue->asArray() : nullptr;
  const PropertyList* top = parsed->get("$top");
  if (!objects || !top) return std::nullopt;
  const PropertyList* root = resolve(*objects, top->get("root"));
  if (!root || !root->asDictionary()) return std::nullopt;

  BackedUpFileRecord record;
  auto number = [&](std::string_view key) -> std::optional<std::uint64_t> {
    const PropertyList* value = resolve(*objects, root->get(key));
    return value ? value->asUnsigned() : std::nullopt;
  };
  record.size = number("Size").value_or(0);
  record.mode = number("Mode");
  record.protectionClass = number("ProtectionClass");
  record.lastModified = unixTime(resolve(*objects, root->get("LastModified")));
  record.birth = unixTime(resolve(*objects, root->get("Birth")));
  if (const PropertyList* path = resolve(*objects, root->get("RelativePath")); path && path->asString()) {
    record.relativePath = *path->asString();
  }
  record.hasEncryptionKey = resolve(*objects, root->get("EncryptionKey")) != nullptr;
  return record;
}

}  // namespace fotolode
