#include "formats/LegacyManifest.h"

#include "platform/CaseInsensitiveLookup.h"
#include "platform/PropertyListReader.h"

namespace fotolode {

LegacyManifest LegacyManifest::read(const std::filesystem::path& backupFolder) {
  auto path = CaseInsensitiveLookup::find(backupFolder, "manifest.plist");
  if (!path) return {};
  auto manifest = PropertyListReader::readFile(*path);
  if (!manifest) return {};
  return fromPropertyList(*manifest);
}

LegacyManifest LegacyManifest::parse(ByteView manifestBytes) {
  auto manifest = PropertyListReader::parse(manifestBytes);
  if (!manifest) return {};
  return fromPropertyList(*manifest);
}

LegacyManifest LegacyManifest::fromPropertyList(const PropertyList& manifest) {
  if (!manifest.asDictionary()) return {};
  const PropertyList* flag = manifest.get("IsEncrypted");
  bool encrypted = flag && flag->truthValue();

  const PropertyList* data = manifest.get("Data");
  if (!data || !data->asData()) return LegacyManifest(encrypted, {});
  auto contents = PropertyListReader::parse(*data->asData());
  if (!contents) return LegacyManifest(encrypted, {});
  PropertyList::Dictionary* top = contents->asDictionary();
  if (!top) return LegacyManifest(encrypted, {});
  auto files = top->find("Files");
  if (files == top->end() || !files->second.asDictionary()) return LegacyManifest(encrypted, {});
  return LegacyManifest(encrypted, std::move(*files->second.asDictionary()));
}

std::vector<LegacyManifest::Entry> LegacyManifest::entriesOfDomain(std::string_view domain) const {
  std::vector<Entry> entries;
  for (const auto& [key, values] : files_) {
    const std::string* entryDomain = values.stringForKey("Domain");
    if (!entryDomain || *entryDomain != domain || !isPlainFileName(key)) continue;
    entries.push_back({&key, &values});
  }
  return entries;
}

bool LegacyManifest::isPlainFileName(std::string_view key) {
  return CaseInsensitiveLookup::isPlainName(key);
}

}  // namespace fotolode
