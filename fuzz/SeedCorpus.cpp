#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "BackupFixture.h"
#include "ManifestDatabaseWriter.h"
#include "LegacyLayoutWriter.h"
#include "platform/PropertyListWriter.h"

// fotolode-fuzz-seeds DIR: writes DIR/<fuzz target>/<seed> files, built by the same fixture code
// the tests use, so the fuzzers start from the shapes real backups have.
namespace {

using namespace fotolode;

void write(const std::filesystem::path& folder, const std::string& name, ByteView bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void propertyListSeeds(const std::filesystem::path& folder) {
  PropertyList::Dictionary info = fixtures::realisticInfoKeys();
  info["Device Name"] = "Office iPad";
  info["Product Version"] = "6.1.3";
  PropertyList::Dictionary archive;
  archive["$top"] = PropertyList(PropertyList::Dictionary{{"root", PropertyList(PropertyList::Uid{1})}});
  archive["$objects"] = PropertyList::Array{PropertyList("$null"),
                                            PropertyList(PropertyList::Dictionary{{"Size", PropertyList::integer(42)}})};
  int index = 0;
  for (const PropertyList& value : {PropertyList(info), PropertyList(archive),
                                    PropertyList(PropertyList::Dictionary{{"IsEncrypted", PropertyList(true)}})}) {
    for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
      write(folder, "seed-" + std::to_string(index++), PropertyListWriter::encode(value, format));
    }
  }
}

void fileArchiveSeeds(const std::filesystem::path& folder) {
  fixtures::DatabaseRow row;
  row.relativePath = "Media/DCIM/100APPLE/IMG_0001.HEIC";
  row.size = 2521942;
  row.lastModified = fixtures::utcDate(2021, 1, 17);
  write(folder, "photo", fixtures::keyedArchiveOfFile(row));
  row.encryptionKey = true;
  row.flags = 2;
  write(folder, "encrypted-folder", fixtures::keyedArchiveOfFile(row));
}

// manifest.plist of both layouts in every pairing of encodings, and the mdinfo and mdbackup files.
void legacyManifestSeeds(const std::filesystem::path& folder) {
  PropertyList::Dictionary files;
  files[fixtures::legacyFileKey("photo")] =
      fixtures::legacyManifestEntry("MediaDomain", fixtures::utcDate(2010, 5, 3));
  files[fixtures::legacyFileKey("movie")] =
      fixtures::legacyManifestEntry("MediaDomain", fixtures::utcDate(2010, 5, 4));
  files[fixtures::legacyFileKey("home")] = fixtures::legacyManifestEntry("HomeDomain", std::nullopt);
  files["../../outside"] = fixtures::legacyManifestEntry("MediaDomain", fixtures::utcDate(2010, 5, 5));
  const Bytes jpeg = toBytes("\xFF\xD8\xFF\xE0 a photo");
  std::vector<PropertyList> values;
  for (auto dataFormat : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
    values.push_back(fixtures::legacyManifest(files, dataFormat, PropertyList(true)));
    values.push_back(fixtures::mdinfoWithMetadata("MediaDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", dataFormat));
  }
  values.push_back(fixtures::legacyManifest(files, PropertyListFormat::Binary));
  values.push_back(fixtures::mdinfoWithPath("HomeDomain", "Media/DCIM/100APPLE/IMG_0001.png"));
  values.push_back(fixtures::mdbackup("HomeDomain", "Media/DCIM/100APPLE/IMG_0002.JPG", jpeg));
  int index = 0;
  for (const PropertyList& value : values) {
    for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
      write(folder, "seed-" + std::to_string(index++), PropertyListWriter::encode(value, format));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fotolode-fuzz-seeds DIR\n";
    return 2;
  }
  std::filesystem::path root = argv[1];
  propertyListSeeds(root / "fuzz_property_list");
  fileArchiveSeeds(root / "fuzz_file_archive");
  legacyManifestSeeds(root / "fuzz_legacy_manifest");
  return 0;
}
