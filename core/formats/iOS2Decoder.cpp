#include "formats/iOS2Decoder.h"

#include "formats/LegacyManifest.h"
#include "platform/CaseInsensitiveFolder.h"
#include "platform/FileAttributes.h"
#include "platform/PropertyListReader.h"

namespace fotolode {
namespace {

constexpr std::string_view kMdbackupExtension = ".mdbackup";

std::optional<PropertyList> dictionaryAt(const std::filesystem::path& folder, const std::optional<std::string>& entry) {
  if (!entry) return std::nullopt;
  auto contents = PropertyListReader::readFileBeneath(folder, *entry);
  if (!contents || !contents->asDictionary()) return std::nullopt;
  return std::move(*contents);
}

std::optional<TimePoint> modificationTimeAt(const std::filesystem::path& folder,
                                            const std::optional<std::string>& entry) {
  if (!entry) return std::nullopt;
  auto attributes = FileAttributes::ofPathBeneath(folder, *entry);
  if (!attributes) return std::nullopt;
  return attributes->modificationTime;
}

}  // namespace

void iOS2Decoder::loadContents() {
  LegacyManifest manifest = LegacyManifest::read(backupPath_);
  outcome_ = manifest.outcome();

  // One listing of the folder answers every name in another letter case, here and in later reads.
  CaseInsensitiveFolder folder(backupPath_);
  std::vector<MediaRecord> records;
  for (const LegacyManifest::Entry& entry : manifest.entriesOfDomain("HomeDomain")) {
    std::optional<PropertyList> metadata = dictionaryAt(backupPath_, folder.entryName(*entry.key + ".mdinfo"));
    std::optional<std::string> dataEntry;
    std::optional<TimePoint> date;
    // An mdbackup record holds its bytes itself; the file it names is the property list around them.
    const bool holdsItsOwnBytes = !metadata;
    if (metadata) {
      dataEntry = folder.entryName(*entry.key + ".mddata");
      date = modificationTimeAt(backupPath_, dataEntry);
    } else {
      auto backupEntry = folder.entryName(*entry.key + std::string(kMdbackupExtension));
      date = modificationTimeAt(backupPath_, backupEntry);
      metadata = dictionaryAt(backupPath_, backupEntry);
    }
    if (!metadata) continue;

    const std::string* devicePath = metadata->stringForKey("Path");
    if (!devicePath) continue;
    auto record = recordOf(*devicePath, dataEntry, date);
    if (!record) continue;
    if (holdsItsOwnBytes) {
      // Moved, not copied: these bytes stay for the decoder's life, and a second copy of every
      // photo would double the load's peak.
      auto& values = *metadata->asDictionary();
      auto data = values.find("Data");
      if (data != values.end() && data->second.asData()) {
        auto bytes = std::make_shared<const Bytes>(std::move(*data->second.asData()));
        record->size = bytes->size();
        record->access = HeldBytes{std::move(bytes)};
      }
    }
    records.push_back(std::move(*record));
  }
  publishNewestFirst(std::move(records));
}

}  // namespace fotolode
