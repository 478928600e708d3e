/*
 * Turns a key's text into a typed field, a listed property or a name worked out on demand, so that
 * one record can be read like a dictionary. A record is filled either property by property through
 * addProperty(), or in one go from a catalogue row. addProperty() settles which write wins, and
 * value() and keys() rely on what it kept and dropped. The backup folder is the switch for
 * "filename" and "uniquePath": until it is set, those two keys can come only from properties.
 */
#include "formats/RecordDictionary.h"

#include <algorithm>
#include <utility>

#include "formats/ContentFile.h"
#include "formats/UniquePath.h"

namespace fotolode {
namespace {

enum class Key {
  Domain,
  Path,
  LinkTarget,
  DataHash,
  Filelength,
  Mode,
  Mode2,
  Something2,
  Something,
  AddedDate,
  ModificationDate,
  CreationDate,
  Filename,
  UniquePath,
};

// In the order the keys are written; the properties come between dataHash and filelength.
constexpr std::pair<std::string_view, Key> kKeys[] = {
    {"domain", Key::Domain},
    {"path", Key::Path},
    {"linkTarget", Key::LinkTarget},
    {"dataHash", Key::DataHash},
    {"filelength", Key::Filelength},
    {"mode", Key::Mode},
    {"mode2", Key::Mode2},
    {"something2", Key::Something2},
    {"something", Key::Something},
    {"addedDate", Key::AddedDate},
    {"modificationDate", Key::ModificationDate},
    {"creationDate", Key::CreationDate},
    {"filename", Key::Filename},
    {"uniquePath", Key::UniquePath},
};

std::optional<Key> keyNamed(std::string_view name) {
  for (const auto& [text, key] : kKeys) {
    if (text == name) return key;
  }
  return std::nullopt;
}

}  // namespace

const std::string& RecordDictionary::domain() const {
  // The function returns a reference, so the empty text for a record without a domain must outlive
  // the call.
  static const std::string kNone;
  return domain_ ? *domain_ : kNone;
}

std::optional<std::string> RecordDictionary::filename() const {
  if (!backupFolder_) return std::nullopt;
  // A row's own location goes before the computed name, which also spares the hash.
  if (!contentLocation_.empty()) return contentLocation_;
  return contentFileName(domain(), path_);
}

std::uint32_t RecordDictionary::stampOf(std::optional<TimePoint> time) {
  // No date and a date before 1970 both become 0, which reads back as 1970-01-01. At the other end
  // 4294967296 is kept as 4294967295 rather than wrapping round to 0.
  if (!time) return 0;
  std::int64_t seconds = unixSeconds(*time);
  if (seconds < 0) return 0;
  if (seconds > std::int64_t{0xFFFFFFFF}) return 0xFFFFFFFF;
  return static_cast<std::uint32_t>(seconds);
}

RecordDictionary RecordDictionary::fromCatalogueRow(std::shared_ptr<const std::string> domain, std::string path,
                                                    std::uint64_t filelength, std::optional<TimePoint> lastModified,
                                                    std::optional<TimePoint> birth, std::string contentLocation,
                                                    ByteView encryptionKey) {
  RecordDictionary record;
  record.domain_ = std::move(domain);
  record.path_ = std::move(path);
  record.filelength_ = filelength;
  record.modificationDate_ = stampOf(lastModified);
  record.creationDate_ = stampOf(birth);
  // A row brings no added date of its own, so the birth stands in for it.
  record.addedDate_ = record.creationDate_;
  record.mode_ = 0x81;
  record.contentLocation_ = std::move(contentLocation);
  record.something_ = std::string(asText(encryptionKey));
  return record;
}

std::optional<std::string> RecordDictionary::uniquePath() const {
  if (!backupFolder_) return std::nullopt;
  return fotolode::uniquePath(*backupFolder_, path_);
}

void RecordDictionary::addProperty(std::string name, std::string value) {
  // Looked up before `name` is moved from below.
  auto key = keyNamed(name);
  if (!key || *key == Key::Filename || *key == Key::UniquePath) {
    // The catalogue may write its own "filename" and "uniquePath" later; until then these stay.
    properties_.push_back({std::move(name), std::move(value)});
    return;
  }
  switch (*key) {
    case Key::Domain:
      // A new string is made rather than the old one changed, since other records may share that
      // text.
      domain_ = std::make_shared<const std::string>(std::move(value));
      return;
    case Key::Path:
      path_ = std::move(value);
      return;
    case Key::LinkTarget:
      linkTarget_ = std::move(value);
      return;
    case Key::DataHash:
      dataHash_ = std::move(value);
      return;
    default:
      // The field of that name is written after the properties and replaces this value.
      return;
  }
}

std::optional<RecordDictionary::Value> RecordDictionary::value(std::string_view key) const {
  // Searched from the back so that the later of two equal names wins: after "a" = "1" and "a" =
  // "2" this gives "2", while properties() still holds both.
  auto property = [&]() -> std::optional<Value> {
    auto found =
        std::find_if(properties_.rbegin(), properties_.rend(), [&](const Property& p) { return p.name == key; });
    if (found == properties_.rend()) return std::nullopt;
    return found->value;
  };
  auto known = keyNamed(key);
  if (!known) return property();
  switch (*known) {
    case Key::Domain:
      return domain();
    case Key::Path:
      return path_;
    case Key::LinkTarget:
      return linkTarget_;
    case Key::DataHash:
      return dataHash_;
    case Key::Filelength:
      return filelength_;
    case Key::Mode:
      return std::uint64_t{mode_};
    case Key::Mode2:
      return std::uint64_t{mode2_};
    case Key::Something2:
      return std::uint64_t{something2_};
    case Key::Something:
      return something_;
    case Key::AddedDate:
      return addedDate();
    case Key::ModificationDate:
      return modificationDate();
    case Key::CreationDate:
      return creationDate();
    case Key::Filename:
      // Dereferencing is sound here because filename() gives none only without a backup folder;
      // the same holds for uniquePath() below.
      return backupFolder_ ? std::optional<Value>(*filename()) : property();
    case Key::UniquePath:
      return backupFolder_ ? std::optional<Value>(*uniquePath()) : property();
  }
  return std::nullopt;
}

std::vector<std::string> RecordDictionary::keys() const {
  std::vector<std::string> keys = {"domain", "path", "linkTarget", "dataHash"};
  auto add = [&](std::string_view key) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.emplace_back(key);
  };
  // A repeated name keeps the place of its first appearance.
  for (const Property& property : properties_) add(property.name);
  for (std::string_view key :
       {"filelength", "mode", "mode2", "something2", "something", "addedDate", "modificationDate", "creationDate"}) {
    // Needs no duplicate check, since addProperty() never stores a property under one of these
    // names.
    keys.emplace_back(key);
  }
  if (backupFolder_) {
    // A property may already have this name; the key then stays at the property's place, though
    // value() now answers with the worked-out name.
    add("filename");
    add("uniquePath");
  }
  return keys;
}

}  // namespace fotolode
