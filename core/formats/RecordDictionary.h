#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Bytes.h"
#include "platform/TimePoint.h"

namespace fotolode {

class iOS5MBDBReader;

// One backed-up file as Manifest.mbdb describes it. The keys every record has are typed fields
// and the record's own properties a list, so a catalogue of a few hundred thousand records stays
// small; value() still answers every key by its text, as a dictionary would, with the same
// outcome of the order the keys are written in (see the reader): a property named "domain",
// "path", "linkTarget" or "dataHash" replaces that field, one named after a later field is
// replaced by it, and of two properties with one name the later stays.
//
// Texts are the bytes as stored (a NUL or a byte above 0x7F included), so that the SHA-1 of
// domain and path names the content file the device wrote. The records of one domain share its
// text.
class RecordDictionary {
 public:
  using Value = std::variant<std::string, std::uint64_t, TimePoint>;

  struct Property {
    std::string name;
    std::string value;
  };

  const std::string& domain() const;
  const std::string& path() const { return path_; }
  const std::string& linkTarget() const { return linkTarget_; }
  // Upper-case hexadecimal; empty when absent.
  const std::string& dataHash() const { return dataHash_; }
  // Stored bytes; in encrypted backups a binary key.
  const std::string& something() const { return something_; }
  // The file's key in an encrypted backup: 4 bytes of protection class (little-endian), then the
  // wrapped key. Manifest.mbdb keeps it in the field read as "something"; a Manifest.db row's
  // archive keeps it as "EncryptionKey", which lands in the same field.
  ByteView encryptionKey() const { return asBytes(something_); }
  // The high byte of the file mode: 0x41 directory, 0x81 file, 0xA1 link (owner-readable).
  std::uint8_t mode() const { return mode_; }
  std::uint8_t mode2() const { return mode2_; }
  std::uint8_t something2() const { return something2_; }
  TimePoint creationDate() const { return dateFromStamp(creationDate_); }
  TimePoint modificationDate() const { return dateFromStamp(modificationDate_); }
  TimePoint addedDate() const { return dateFromStamp(addedDate_); }
  std::uint64_t filelength() const { return filelength_; }

  // The properties that no typed field overrides, in file order, repeats included.
  const std::vector<Property>& properties() const { return properties_; }

  // Makes this a record the iOS 5 catalogue keeps for the backup in `backupFolder`: it then has
  // the keys "filename" and "uniquePath", written after every other key. Both follow from the
  // domain and path, which never change once read, so they are worked out when asked for rather
  // than stored: a catalogue of a few hundred thousand records would otherwise hold a 40-digit
  // name and a full path for each, to use a few of them.
  void setBackupFolder(std::shared_ptr<const std::filesystem::path> backupFolder) {
    backupFolder_ = std::move(backupFolder);
  }
  // The content file's name: SHA-1 of domain, hyphen, path (for a Manifest.db row, its place in
  // the hashed sub-folder). None unless kept by the catalogue.
  std::optional<std::string> filename() const;
  // The backup folder joined with the path. None unless kept by the catalogue.
  std::optional<std::string> uniquePath() const;

  // The value under a key, or none when the record has no such key.
  std::optional<Value> value(std::string_view key) const;
  // Every key of the record once.
  std::vector<std::string> keys() const;

  // A record made from a Manifest.db row: its content lies at `contentLocation` (a sub-folder
  // named by the first two digits of the digest, then the digest), its creation date is the row's
  // birth and its modification date the row's last modification.
  // Consecutive rows mostly share a domain, and then its text too.
  static RecordDictionary fromCatalogueRow(std::shared_ptr<const std::string> domain, std::string path,
                                           std::uint64_t filelength, std::optional<TimePoint> lastModified,
                                           std::optional<TimePoint> birth, std::string contentLocation,
                                           ByteView encryptionKey = {});
  bool isCatalogueRow() const { return !contentLocation_.empty(); }

  // A stamp counts as unsigned: no device wrote a file before 1970, while one may well have a
  // clock past January 2038, and the dates then keep their order.
  static TimePoint dateFromStamp(std::uint32_t stamp) { return timeFromUnixSeconds(stamp); }
  // The stamp a Manifest.db row's date is kept as: whole seconds from 1970 in 32 bits, as in
  // Manifest.mbdb, a date outside them at the nearer end, none as 0.
  static std::uint32_t stampOf(std::optional<TimePoint> time);

 private:
  friend class iOS5MBDBReader;

  // Stores a property as the dictionary's write order would leave it.
  void addProperty(std::string name, std::string value);

  std::shared_ptr<const std::string> domain_;
  std::string path_;
  std::string linkTarget_;
  std::string dataHash_;
  std::string something_;
  std::vector<Property> properties_;
  std::shared_ptr<const std::filesystem::path> backupFolder_;
  std::string contentLocation_;
  std::uint64_t filelength_ = 0;
  std::uint32_t creationDate_ = 0;
  std::uint32_t modificationDate_ = 0;
  std::uint32_t addedDate_ = 0;
  std::uint8_t mode_ = 0;
  std::uint8_t mode2_ = 0;
  std::uint8_t something2_ = 0;
};

}  // namespace fotolode
