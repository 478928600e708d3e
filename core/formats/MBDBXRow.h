#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Bytes.h"
#include "platform/LimitedLog.h"
#include "platform/TimePoint.h"

namespace fotolode {

// One backed-up file of an iOS 4 backup, as its catalogue keeps it.
class MBDBXRow {
 public:
  static constexpr std::int32_t kDirectory = 0;
  static constexpr std::int32_t kFile = 1;
  static constexpr std::int32_t kOther = 3;

  // What an encrypted backup keeps of a file to decrypt it: the record's key field (4 bytes of
  // protection class, little-endian, then the wrapped file key) and the size of the plain bytes.
  struct Encryption {
    std::string storedKey;
    std::uint64_t plainSize = 0;
  };

  // No hash, path, domain, dates or key; type other.
  MBDBXRow() = default;

  // From the high byte of the file mode: 0x41 a directory; 0x81 a file and 0xA1 a link, both
  // files here; anything else other, with a log line naming the path (so set the path first),
  // written to `log` when given.
  void setTypeFromMode(std::uint64_t mode, LimitedLog* log = nullptr);

  // The content file's name in the backup folder: SHA-1 of domain, hyphen, path.
  const std::string& hash() const { return hash_; }
  void setHash(std::string hash) { hash_ = std::move(hash); }
  std::int32_t type() const { return type_; }
  void setType(std::int32_t type) { type_ = type; }
  const std::string& domain() const { return domain_; }
  void setDomain(std::string domain) { domain_ = std::move(domain); }
  const std::string& path() const { return path_; }
  void setPath(std::string path) { path_ = std::move(path); }
  const std::string& uniquePath() const { return uniquePath_; }
  void setUniquePath(std::string uniquePath) { uniquePath_ = std::move(uniquePath); }
  // The record's second stamp, by which a domain's rows are ordered.
  const std::optional<TimePoint>& modificationDate() const { return modificationDate_; }
  void setModificationDate(TimePoint date) { modificationDate_ = date; }
  // The record's first stamp: the date an exported copy of the file keeps.
  const std::optional<TimePoint>& creationDate() const { return creationDate_; }
  void setCreationDate(TimePoint date) { creationDate_ = date; }
  // The file's key and plain size, where the catalogue kept them (an encrypted backup's photo
  // domain); none otherwise.
  const Encryption* encryption() const { return encryption_.get(); }
  // An empty key keeps nothing: the record of an unencrypted backup has none.
  void setEncryption(ByteView storedKey, std::uint64_t plainSize);

 private:
  std::string hash_;
  std::string domain_;
  std::string path_;
  std::string uniquePath_;
  std::optional<TimePoint> modificationDate_;
  std::optional<TimePoint> creationDate_;
  // Held apart, so that the rows of the many files that have none cost a pointer each.
  std::unique_ptr<const Encryption> encryption_;
  std::int32_t type_ = kOther;
};

}  // namespace fotolode
