/*
 * Turns a manifest.plist into its encryption flag and file entries by parsing twice: the outer
 * property list, then the one encoded in its "Data". Both read() and parse() hand a parsed list to
 * fromPropertyList(), where each check that fails leaves through damaged() with its own reason.
 * Callers then take entries by domain.
 */
#include "formats/LegacyManifest.h"

#include "platform/CaseInsensitiveLookup.h"
#include "platform/PropertyListReader.h"

namespace fotolode {

// Keeps the flag but no files; the constructor marks the manifest Complete, so the outcome has to
// be replaced afterwards.
LegacyManifest LegacyManifest::damaged(bool encrypted, std::string reason) {
  LegacyManifest manifest(encrypted, {});
  manifest.outcome_ = LoadOutcome{LoadStatus::CatalogueDamaged, {}, std::move(reason)};
  return manifest;
}

LegacyManifest LegacyManifest::read(const std::filesystem::path& backupFolder) {
  auto path = CaseInsensitiveLookup::find(backupFolder, "manifest.plist");
  LegacyManifest result;
  if (!path) {
    result.outcome_ = LoadOutcome{LoadStatus::CatalogueMissing, backupFolder / "manifest.plist", "no such file"};
    return result;
  }
  auto manifest = PropertyListReader::readFile(*path);
  if (manifest) {
    result = fromPropertyList(*manifest);
  } else {
    // The file can still vanish between the lookup and the read, which counts as missing rather
    // than damaged.
    bool missing = manifest.error() == PropertyListError::FileMissing;
    result.outcome_ = LoadOutcome{
        missing ? LoadStatus::CatalogueMissing : LoadStatus::CatalogueDamaged, {}, describe(manifest.error())};
  }
  // Set last, because fromPropertyList() replaces the whole result and its outcome names no file.
  result.outcome_.file = *path;
  return result;
}

LegacyManifest LegacyManifest::parse(ByteView manifestBytes) {
  auto manifest = PropertyListReader::parse(manifestBytes);
  if (!manifest) return damaged(false, describe(manifest.error()));
  return fromPropertyList(*manifest);
}

LegacyManifest LegacyManifest::fromPropertyList(const PropertyList& manifest) {
  if (!manifest.asDictionary()) return damaged(false, "the property list is not a dictionary");
  // Read before "Data" is looked at, so that each later failure can still report it.
  const PropertyList* flag = manifest.get("IsEncrypted");
  bool encrypted = flag && flag->truthValue();

  const PropertyList* data = manifest.get("Data");
  if (!data) return damaged(encrypted, "it has no \"Data\"");
  if (!data->asData()) return damaged(encrypted, "its \"Data\" is not data");
  auto contents = PropertyListReader::parse(*data->asData());
  if (!contents) {
    if (contents.error() == PropertyListError::NotAPropertyList) {
      return damaged(encrypted, "its \"Data\" is not a property list");
    }
    return damaged(encrypted, std::string("its \"Data\": ") + describe(contents.error()));
  }
  PropertyList::Dictionary* top = contents->asDictionary();
  if (!top) return damaged(encrypted, "its \"Data\" is not a dictionary");
  auto files = top->find("Files");
  if (files == top->end() || !files->second.asDictionary()) {
    return damaged(encrypted, "its \"Data\" has no \"Files\" dictionary");
  }
  // The dictionary is moved out of the local parse result, which is not used again.
  return LegacyManifest(encrypted, std::move(*files->second.asDictionary()));
}

std::vector<LegacyManifest::Entry> LegacyManifest::entriesOfDomain(std::string_view domain) const {
  std::vector<Entry> entries;
  for (const auto& [key, values] : files_) {
    const std::string* entryDomain = values.stringForKey("Domain");
    if (!entryDomain || *entryDomain != domain || !isPlainFileName(key)) continue;
    // The pointers lead into files_, so entries must not outlive this manifest or a change to it.
    entries.push_back({&key, &values});
  }
  return entries;
}

bool LegacyManifest::isPlainFileName(std::string_view key) {
  return CaseInsensitiveLookup::isPlainName(key);
}

}  // namespace fotolode
