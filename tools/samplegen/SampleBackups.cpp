/*
 * Writes six backups under one root, covering the layouts from iOS 2 to iOS 16. For each, a helper
 * first makes the folder and its device information, and the resulting fixture then goes to the
 * function that writes the layout of that iOS version. The two oldest layouts and the newest are
 * written out file by file here, while the iOS 4 to 6 ones come from a shared generator. Photos
 * are real images drawn from seeds, and the files around them are mostly padded text.
 */
#include "SampleBackups.h"

#include "BackupFixture.h"
#include "LegacyLayoutWriter.h"
#include "ManifestDatabaseWriter.h"
#include "MbdbSamples.h"
#include "MbdbWriter.h"
#include "PhotoLibraryWriter.h"
#include "SampleImages.h"
#include "SampleMovies.h"

namespace fotolode::samples {

using fixtures::BackupFixture;
using fixtures::InfoPlist;
using fixtures::LegacyLayoutWriter;
using fixtures::utcDate;

namespace {

// Joins domain and path with a hyphen before the key is made, as in
// "HomeDomain-Library/SMS/sms.db". Both old layouts get their keys here, so the same path in two
// domains is joined into two different texts.
std::string keyFor(std::string_view domain, std::string_view path) {
  return fixtures::legacyFileKey(std::string(domain) + "-" + std::string(path));
}

// Stand-ins for what a phone backs up besides photos: their bytes only need to differ from a photo's.
Bytes otherFile(std::string_view label, std::size_t size) {
  Bytes bytes = toBytes(label);
  // Pads with spaces up to the size asked for: "thm" at 512 bytes is three letters and 509 spaces.
  // A label longer than the size would be cut.
  bytes.resize(size, std::byte{0x20});
  return bytes;
}

// iOS 3: Camera Roll photos in "MediaDomain", with a movie, a thumbnail and some of the rest.
void writeIos3Layout(BackupFixture& backup) {
  LegacyLayoutWriter layout(backup);
  // Takes domain and path once and uses them for both the key and the entry, so the two cannot
  // drift apart.
  auto media = [&](std::string_view domain, std::string_view path, TimePoint modified, const Bytes& bytes) {
    layout.mediaFile(keyFor(domain, path), domain, path, modified, bytes);
  };
  media("MediaDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", utcDate(2010, 5, 2, 9, 41),
        fixtures::sampleJpeg(64, 48, 11));
  media("MediaDomain", "Media/DCIM/100APPLE/IMG_0002.JPG", utcDate(2010, 5, 9, 17, 5),
        fixtures::sampleJpeg(64, 48, 47));
  media("MediaDomain", "Media/DCIM/100APPLE/IMG_0003.PNG", utcDate(2010, 5, 20, 12, 30),
        fixtures::samplePng(48, 64, 95));
  media("MediaDomain", "Media/DCIM/100APPLE/IMG_0004.JPG", utcDate(2010, 5, 28, 8, 15),
        fixtures::sampleJpeg(48, 64, 140));
  media("MediaDomain", "Media/DCIM/100APPLE/IMG_0005.MOV", utcDate(2010, 5, 28, 8, 16), sampleMovie(5, false, 4096));
  media("MediaDomain", "Media/DCIM/100APPLE/.MISC/IMG_0005.THM", utcDate(2010, 5, 28, 8, 16), otherFile("thm", 512));
  media("MediaDomain", "Media/PhotoData/Photos.sqlite", utcDate(2010, 5, 28, 8, 17),
        otherFile("SQLite format 3", 2048));
  media("HomeDomain", "Library/SMS/sms.db", utcDate(2010, 5, 30), otherFile("SQLite format 3", 2048));
  // A real JPEG outside the Camera Roll's folder: a search that went by file extension or content
  // alone would count it as a photo.
  media("HomeDomain", "Library/Caches/Snapshots/com.apple.mobilesafari/UIApplicationAutomaticSnapshotDefault.jpg",
        utcDate(2010, 5, 31), fixtures::sampleJpeg(32, 48, 200));
  // Comes last, once the writer has been given all the files.
  layout.writeManifest(fixtures::LegacyManifestOptions().encrypted(false));
}

// iOS 2: Camera Roll photos in "HomeDomain", most as mdbackup files, one as an mdinfo/mddata pair.
void writeIos2Layout(BackupFixture& backup) {
  LegacyLayoutWriter layout(backup);
  auto stored = [&](std::string_view domain, std::string_view path, TimePoint modified, const Bytes& bytes) {
    layout.mdbackupFile(keyFor(domain, path), domain, path, bytes, modified);
  };
  stored("HomeDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", utcDate(2008, 12, 24, 18, 0),
         fixtures::sampleJpeg(64, 48, 23));
  stored("HomeDomain", "Media/DCIM/100APPLE/IMG_0002.JPG", utcDate(2008, 12, 31, 23, 59),
         fixtures::sampleJpeg(48, 64, 71));
  stored("HomeDomain", "Media/DCIM/100APPLE/IMG_0004.PNG", utcDate(2009, 1, 10, 14, 20),
         fixtures::samplePng(64, 48, 180));
  // Fills the gap left by IMG_0003 among the photos above. The helper only writes mdbackup files,
  // so the key is made by hand here and has to use the same domain and path as the arguments after
  // it.
  layout.mdinfoPair(keyFor("HomeDomain", "Media/DCIM/100APPLE/IMG_0003.JPG"), "HomeDomain",
                    "Media/DCIM/100APPLE/IMG_0003.JPG", fixtures::sampleJpeg(64, 48, 130), utcDate(2009, 1, 5, 11, 11));
  stored("HomeDomain", "Library/SMS/sms.db", utcDate(2009, 1, 14), otherFile("SQLite format 3", 2048));
  stored("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", utcDate(2009, 1, 14),
         otherFile("SQLite format 3", 2048));
  stored("HomeDomain", "Library/Preferences/com.apple.springboard.plist", utcDate(2009, 1, 14),
         otherFile("bplist00", 256));
  // A Camera Roll path under a domain other than the one that holds this layout's photos, so the
  // path alone does not decide what belongs to the roll.
  stored("MediaDomain", "Media/DCIM/100APPLE/IMG_0009.JPG", utcDate(2009, 1, 14), fixtures::sampleJpeg(32, 32, 250));
  layout.writeManifest();
}

// iOS 10 and later: Manifest.db, content in hashed sub-folders, mostly HEIC photos, with the
// thumbnails and edits the device derives from them, a Live Photo's movie and some of the rest.
void writeCurrentLayout(BackupFixture& backup) {
  // Falls back to a JPEG where no HEIC can be made; the file keeps its .HEIC name then, so the
  // content may not match the extension. The JPEG is drawn in either case, since the argument of
  // value_or is evaluated first.
  auto heic = [](std::uint32_t seed) {
    return fixtures::sampleHeic(96, 72, seed).value_or(fixtures::sampleJpeg(96, 72, seed));
  };
  auto file = [](std::string domain, std::string path, TimePoint modified, Bytes content) {
    fixtures::DatabaseRow row;
    row.domain = std::move(domain);
    row.relativePath = std::move(path);
    // The size has to be read before the content is moved into the row two lines down; after the
    // move it would no longer be the file's size.
    row.size = content.size();
    row.lastModified = modified;
    row.content = std::move(content);
    return row;
  };
  auto folder = [](std::string domain, std::string path) {
    fixtures::DatabaseRow row;
    row.domain = std::move(domain);
    row.relativePath = std::move(path);
    // Marks the row as a folder, which has neither size nor content.
    row.flags = 2;
    return row;
  };
  // The phone's photo library: several months, a favourite, a Live Photo, an edited photo, one in
  // Recently Deleted, a hidden one, a video and two albums, as the window shows them.
  auto asset = [](std::string name, TimePoint taken, std::vector<std::string> albums) {
    fixtures::LibraryAsset row;
    row.fileName = std::move(name);
    row.dateCreated = fixtures::librarySeconds(unixSeconds(taken));
    row.timeZoneName = "Europe/Berlin";
    // The size at which the landscape photos below are drawn; the portrait PNG swaps the two
    // numbers for itself.
    row.width = 96;
    row.height = 72;
    row.albums = std::move(albums);
    return row;
  };
  // The library's dates differ from the file dates below: this photo was taken on 20 May 2023, but
  // its file was modified on 14 July. A reader that takes the wrong one puts the photo in the
  // wrong month.
  fixtures::LibraryAsset favourite = asset("IMG_0001.HEIC", utcDate(2023, 5, 20, 16, 2), {"Holiday"});
  favourite.favorite = true;
  fixtures::LibraryAsset live = asset("IMG_0002.HEIC", utcDate(2023, 6, 11, 9, 30), {"Holiday"});
  // Its movie is the IMG_0002.MOV listed below, which gets no asset of its own.
  live.kindSubtype = 2;
  fixtures::LibraryAsset edited = asset("IMG_0003.JPG", utcDate(2023, 7, 1, 12, 0), {"Garden"});
  // The edited picture itself is the FullSizeRender.jpg below, under IMG_0003's Mutations folder.
  edited.adjusted = true;
  fixtures::LibraryAsset hidden = asset("IMG_0004.PNG", utcDate(2023, 7, 22, 21, 45), {});
  hidden.hidden = true;
  hidden.width = 72;
  hidden.height = 96;
  fixtures::LibraryAsset deleted = asset("IMG_0005.JPG", utcDate(2023, 8, 1, 7, 15), {});
  // Only the library knows of the deletion: the file is still listed in DCIM like the others. The
  // same goes for the hidden photo.
  deleted.trashed = true;
  fixtures::LibraryAsset video = asset("IMG_0006.MOV", utcDate(2023, 8, 2, 18, 40), {"Garden"});
  video.kind = 1;
  video.kindSubtype = 100;
  video.duration = 42.4;
  fixtures::PhotoLibraryPlan plan;
  // Copies the assets, so their flags have to be set before this line. Six assets stand for seven
  // files in 100APPLE, as the Live Photo has two.
  plan.assets = {favourite, live, edited, hidden, deleted, video};
  const std::string roll = "CameraRollDomain";
  // Names here must match the assets' file names, or library and files no longer belong together.
  // The thumbnail shares seed 300 with IMG_0001, while the edit of IMG_0003 uses 345 instead of
  // 340 so that it can be told from the original.
  fixtures::writeManifestDatabase(
      backup.path(),
      {folder(roll, "Media/DCIM"), folder(roll, "Media/DCIM/100APPLE"),
       file(roll, "Media/DCIM/100APPLE/IMG_0001.HEIC", utcDate(2023, 7, 14, 18, 2), heic(300)),
       file(roll, "Media/DCIM/100APPLE/IMG_0002.HEIC", utcDate(2023, 7, 15, 9, 30), heic(320)),
       file(roll, "Media/DCIM/100APPLE/IMG_0002.MOV", utcDate(2023, 7, 15, 9, 30), sampleMovie(2, true, 8192)),
       file(roll, "Media/DCIM/100APPLE/IMG_0003.JPG", utcDate(2023, 8, 1, 12, 0), fixtures::sampleJpeg(96, 72, 340)),
       file(roll, "Media/DCIM/100APPLE/IMG_0004.PNG", utcDate(2023, 8, 2, 21, 45), fixtures::samplePng(72, 96, 360)),
       file(roll, "Media/DCIM/100APPLE/IMG_0005.JPG", utcDate(2023, 8, 3, 7, 15), fixtures::sampleJpeg(96, 72, 380)),
       file(roll, "Media/DCIM/100APPLE/IMG_0006.MOV", utcDate(2023, 8, 3, 18, 41), sampleMovie(6, false, 8192)),
       file(roll, "Media/PhotoData/Photos.sqlite", utcDate(2023, 8, 3, 19, 0),
            fixtures::writePhotoLibrary(plan).database),
       folder(roll, "Media/PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.HEIC"),
       file(roll, "Media/PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.HEIC/5003.JPG", utcDate(2023, 7, 14, 18, 3),
            fixtures::sampleJpeg(32, 24, 300)),
       file(roll, "Media/PhotoData/Mutations/DCIM/100APPLE/IMG_0003/Adjustments/FullSizeRender.jpg",
            utcDate(2023, 8, 1, 12, 5), fixtures::sampleJpeg(96, 72, 345)),
       file("HomeDomain", "Library/SMS/sms.db", utcDate(2023, 8, 3), otherFile("SQLite format 3", 4096)),
       file("HomeDomain", "Library/Preferences/.GlobalPreferences.plist", utcDate(2023, 8, 3),
            otherFile("bplist00", 256))},
      true);
  fixtures::writeManifestPlist(backup, PropertyList(false));
}

}  // namespace

void writeSampleBackupRoot(const std::filesystem::path& root) {
  // An existing root keeps what it holds, so a caller who wants a fresh one has to clear it first.
  // A folder that cannot be made throws.
  std::filesystem::create_directories(root);

  // One date serves as both the modification and the last backup date, so the two agree in each
  // sample.
  auto backup = [&](const char* folder, const char* device, const char* productType, const char* version,
                    TimePoint date) {
    InfoPlist info;
    info.deviceName = device;
    info.productVersion = version;
    info.modified = date;
    info.lastBackupDate = date;
    info.productType = productType;
    info.extra = fixtures::realisticInfoKeys();
    return BackupFixture(root / folder).info(info);
  };

  // Newer devices have an identifier of 8 and 16 digits with a hyphen between; the older ones
  // below have 40 hexadecimal digits. The fixture is kept in a variable because the layout
  // functions take it by non-const reference, which a temporary cannot bind to.
  auto bensIphone = backup("00008110-001A2B3C4D5E801E", "Ben's iPhone", "iPhone14,5", "16.6", utcDate(2023, 8, 4));
  writeCurrentLayout(bensIphone);
  auto officeIpad = backup("3f1c2b7e9a0d4c5b8e6f7a8b9c0d1e2f3a4b5c6d", "Office iPad", "iPad3,4", "6.1.3",
                           utcDate(2013, 5, 2, 17, 40));
  writeMbdbBackupContents(officeIpad, "CameraRollDomain", 6, utcDate(2013, 2, 1), 10);
  // An earlier backup of the same iPad: the folder repeats its identifier and adds the date and
  // time, 2013-03-01 10:15:00, which must agree with the date passed at the end.
  auto officeIpadBefore = backup("3f1c2b7e9a0d4c5b8e6f7a8b9c0d1e2f3a4b5c6d-20130301-101500", "Office iPad", "iPad3,4",
                                 "6.1.2", utcDate(2013, 3, 1, 10, 15));
  // Same first date and seed as the later backup, so these four photos are its first four. The
  // last is from 22 February, before this backup was made.
  writeMbdbBackupContents(officeIpadBefore, "CameraRollDomain", 4, utcDate(2013, 2, 1), 10);
  auto annasIphone =
      backup("8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a9b", "Anna's iPhone", "iPhone3,1", "4.3.5", utcDate(2011, 9, 20));
  // Five weekly photos end on 12 September, eight days before the backup. Seven would end on 26
  // September, after it.
  writeMbdbBackupContents(annasIphone, "MediaDomain", 5, utcDate(2011, 8, 15), 40);
  BackupFixture oldIphone =
      backup("c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00", "Old iPhone", "iPhone2,1", "3.1.3", utcDate(2010, 6, 1));
  writeIos3Layout(oldIphone);
  BackupFixture firstIphone =
      backup("0123456789abcdef0123456789abcdef01234567", "First iPhone", "iPhone1,2", "2.2.1", utcDate(2009, 1, 15));
  writeIos2Layout(firstIphone);
}

}  // namespace fotolode::samples
