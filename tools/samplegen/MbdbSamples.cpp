/*
 * Fills one backup from its arguments alone, so the same date and seed give the same photos again.
 * Each file with content passes through one helper, which stores the bytes and returns the index
 * record made from the same domain, path and size. The records gather in one writer, which is
 * saved once at the end, followed by the manifest.
 */
#include "MbdbSamples.h"

#include <cstdio>
#include <vector>

#include "MbdbWriter.h"
#include "SampleImages.h"
#include "SampleMovies.h"

namespace fotolode::samples {

void writeMbdbBackupContents(fixtures::BackupFixture& backup, const std::string& photoDomain, int photos,
                             TimePoint firstTaken, std::uint32_t seed) {
  using fixtures::MbdbRecord;
  fixtures::MbdbWriter mbdb;
  auto withContent = [&](const std::string& domain, const std::string& path, const Bytes& contents,
                         TimePoint modified) -> MbdbRecord {
    fixtures::writeContentFile(backup, domain, path, contents);
    return fixtures::fileRecord(domain, path, contents.size(), modified);
  };
  const auto week = std::chrono::hours(24 * 7);
  // Six photos from 1 February 2013 end five weeks later, on 8 March. The files beside the photos
  // carry this date too.
  const TimePoint lastTaken = firstTaken + week * (photos - 1);

  for (const char* folder : {"Media", "Media/DCIM", "Media/DCIM/100APPLE"}) {
    mbdb.record(fixtures::directoryRecord(photoDomain, folder, firstTaken));
  }
  for (int i = 0; i < photos; ++i) {
    char name[64];
    // Every fourth photo is a screenshot, which the camera roll keeps as PNG.
    const bool screenshot = i % 4 == 3;
    std::snprintf(name, sizeof name, "Media/DCIM/100APPLE/IMG_%04d.%s", i + 1, screenshot ? "PNG" : "JPG");
    // Depends only on the seed and the photo's place, not on the number of photos: with seed 10,
    // the first four photos use 10 to 13 whether four or six are asked for.
    const std::uint32_t look = seed + static_cast<std::uint32_t>(i);
    Bytes image = screenshot ? fixtures::samplePng(240, 320, look) : fixtures::sampleJpeg(320, 240, look);
    MbdbRecord record = withContent(photoDomain, name, image, firstTaken + week * i);
    // Sixteen copies of the look's low byte, so the identifier repeats for the same photo in a
    // later backup; looks 256 apart would share one.
    record.properties = {{"com.apple.assetsd.UUID", std::string(16, static_cast<char>(look))}};
    mbdb.record(record);
  }
  // Beside the photos: a film, the photo library's database, and files of other domains, one of
  // them an image that is not a Camera Roll photo.
  mbdb.record(withContent(photoDomain, "Media/DCIM/100APPLE/IMG_0100.MOV", sampleMovie(seed, false, 2048), lastTaken));
  mbdb.record(withContent(photoDomain, "Media/PhotoData/Photos.sqlite", toBytes("SQLite format 3"), lastTaken));
  // Listed with size 0 and without a content file, so it bypasses the helper.
  mbdb.record(fixtures::fileRecord(photoDomain, "Media/PhotoData/empty.lock", 0, lastTaken));
  mbdb.record(withContent("HomeDomain", "Library/SMS/sms.db", toBytes("SQLite format 3"), lastTaken));
  mbdb.record(
      withContent("HomeDomain", "Library/Preferences/com.apple.springboard.plist", toBytes("bplist00"), lastTaken));
  mbdb.record(withContent("AppDomain-com.example.notes", "Library/Caches/icon.png", fixtures::samplePng(16, 16, seed),
                          lastTaken));
  fixtures::writeMbdb(backup, mbdb);
  fixtures::writeManifestPlist(backup, PropertyList(false));
}

}  // namespace fotolode::samples
