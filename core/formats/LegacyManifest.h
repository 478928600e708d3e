#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/LoadOutcome.h"
#include "platform/Bytes.h"
#include "platform/PropertyList.h"

namespace fotolode {

// The manifest.plist of the iOS 2 and iOS 3 layouts: an "IsEncrypted" flag, and a "Data" value
// holding a second, encoded property list whose "Files" dictionary maps each key, which names the
// backed-up file's files in the folder, to the file's entry ("Domain", "ModificationTime", ...).
class LegacyManifest {
 public:
  struct Entry {
    const std::string* key;
    const PropertyList* values;
  };

  LegacyManifest() = default;
  LegacyManifest(bool encrypted, PropertyList::Dictionary files)
      : encrypted_(encrypted), files_(std::move(files)), outcome_{LoadStatus::Complete, {}, {}} {}

  // The folder's manifest.plist. A missing or unreadable manifest, a "Data" that is not a property
  // list or "Files" that is not a dictionary give an empty manifest; the flag is kept whenever the
  // manifest itself was readable. outcome() says which of these it was.
  static LegacyManifest read(const std::filesystem::path& backupFolder);
  static LegacyManifest parse(ByteView manifestBytes);
  static LegacyManifest fromPropertyList(const PropertyList& manifest);

  bool encrypted() const { return encrypted_; }
  const PropertyList::Dictionary& files() const { return files_; }
  // Complete when "Files" was found; otherwise missing or damaged, with the reason. Kept beside the
  // value rather than instead of it, because a manifest whose "Data" is damaged still says whether
  // the backup is encrypted. read() names the file; parse() and fromPropertyList() name none.
  const LoadOutcome& outcome() const { return outcome_; }

  // The entries whose "Domain" is exactly `domain`, in key order. An entry whose key could reach
  // outside the folder or name another file than it says (see isPlainFileName) is left out.
  std::vector<Entry> entriesOfDomain(std::string_view domain) const;

  // A key is used as a file name inside the backup folder; it must stay one: not empty, not "." or
  // "..", and without a separator or a NUL byte (which would cut the name short at the system call).
  static bool isPlainFileName(std::string_view key);

 private:
  static LegacyManifest damaged(bool encrypted, std::string reason);

  bool encrypted_ = false;
  PropertyList::Dictionary files_;
  LoadOutcome outcome_;
};

}  // namespace fotolode
