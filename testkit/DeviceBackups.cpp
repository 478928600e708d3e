/*
 * Writes a device's backup into a folder from a plan, encrypted or plain. Shots that have an
 * identity are first gathered into a library plan. Then the bytes of every shot, and the library's
 * database where it has assets, go to the encrypted writer or to the manifest writer. The device's
 * name and the backup's date are written last, for both kinds.
 */
#include "DeviceBackups.h"

#include "BackupFixture.h"
#include "EncryptedBackupWriter.h"
#include "ManifestDatabaseWriter.h"
#include "PhotoLibraryWriter.h"

namespace fotolode::fixtures {

void writeDeviceBackup(const std::filesystem::path& folder, const DeviceBackupPlan& plan) {
  PhotoLibraryPlan library;
  for (const DeviceShot& shot : plan.shots) {
    if (!shot.uuid) continue;
    LibraryAsset asset;
    asset.fileName = shot.name;
    asset.uuid = *shot.uuid;
    asset.favorite = shot.favorite;
    asset.albums = shot.albums;
    // Each asset is dated one minute before the one added ahead of it: the first 60 seconds before
    // the plan's date, the second 120. Shots without an identity don't count.
    asset.dateCreated = librarySeconds(unixSeconds(plan.date)) - static_cast<double>(library.assets.size() + 1) * 60;
    library.assets.push_back(asset);
  }
  const std::string libraryPath = "Media/PhotoData/Photos.sqlite";
  if (plan.encryption) {
    std::vector<EncryptedPhoto> photos;
    for (const DeviceShot& shot : plan.shots)
      photos.push_back({"Media/DCIM/100APPLE/" + shot.name, toBytes(shot.bytes)});
    if (!library.assets.empty()) photos.push_back({libraryPath, writePhotoLibrary(library).database});
    writeEncryptedCurrentBackup(folder, *plan.encryption, photos);
  } else {
    std::vector<DatabaseRow> rows;
    auto add = [&](const std::string& path, Bytes content) {
      DatabaseRow row;
      row.relativePath = path;
      // Taken before the next line moves the content away.
      row.size = content.size();
      row.content = std::move(content);
      row.lastModified = plan.date;
      rows.push_back(std::move(row));
    };
    for (const DeviceShot& shot : plan.shots) add("Media/DCIM/100APPLE/" + shot.name, toBytes(shot.bytes));
    if (!library.assets.empty()) add(libraryPath, writePhotoLibrary(library).database);
    BackupFixture made(folder);
    writeManifestDatabase(folder, rows);
  }
  InfoPlist info = infoPlist(plan.deviceName, "14.3");
  info.lastBackupDate = plan.date;
  BackupFixture(folder).info(info);
}

}  // namespace fotolode::fixtures
