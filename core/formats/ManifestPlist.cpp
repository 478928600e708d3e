/*
 * Reads a single flag from a backup's manifest.plist: finds the file, parses it and looks the
 * entry up, answering false as soon as a step gives nothing.
 */
#include "formats/ManifestPlist.h"

#include "platform/CaseInsensitiveLookup.h"
#include "platform/PropertyListReader.h"

namespace fotolode {

bool manifestSaysEncrypted(const std::filesystem::path& backupFolder) {
  auto path = CaseInsensitiveLookup::find(backupFolder, "manifest.plist");
  if (!path) return false;
  auto manifest = PropertyListReader::readFile(*path);
  if (!manifest || !manifest->asDictionary()) return false;
  const PropertyList* isEncrypted = manifest->get("IsEncrypted");
  return isEncrypted != nullptr && isEncrypted->truthValue();
}

}  // namespace fotolode
