/*
 * Maps a product version to the layout that reads it, and looks in a backup folder for the
 * catalogue file of the newer layouts.
 */
#include "formats/BackupLayout.h"

#include "platform/CaseInsensitiveLookup.h"
#include "platform/VersionComparison.h"

namespace fotolode {

std::optional<LayoutChoice> layoutForVersion(const std::optional<std::string>& productVersion) {
  std::optional<std::string_view> version;
  if (productVersion) version = *productVersion;
  for (const LayoutChoice& choice : kLayoutsByVersion) {
    // Rows run from newest to oldest, so the first one reached is the closest: "4.3" falls short
    // of "5" and stops at "4". In another order, "1" could claim it.
    if (compareVersions(version, choice.fromVersion) >= 0) return choice;
  }
  return std::nullopt;
}

std::optional<DecoderKind> decoderKindForVersion(const std::optional<std::string>& productVersion) {
  auto choice = layoutForVersion(productVersion);
  if (!choice) return std::nullopt;
  return choice->kind;
}

const LayoutChoice& layoutOf(DecoderKind kind) {
  for (const LayoutChoice& choice : kLayoutsByVersion) {
    if (choice.kind == kind) return choice;
  }
  // Each kind has a row now; one added without a row would get the newest layout's.
  return kLayoutsByVersion[0];
}

std::string_view decoderName(DecoderKind kind) {
  return layoutOf(kind).decoderName;
}

CurrentCatalogue findCurrentCatalogue(const std::filesystem::path& backupFolder) {
  if (auto mbdb = CaseInsensitiveLookup::find(backupFolder, "Manifest.mbdb")) {
    return {LayoutFamily::ManifestMbdb, std::move(*mbdb)};
  }
  return {LayoutFamily::ManifestDatabase, CaseInsensitiveLookup::find(backupFolder, "Manifest.db")};
}

}  // namespace fotolode
