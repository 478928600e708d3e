#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "BackupFixture.h"
#include "EncryptedBackupWriter.h"
#include "HostileInputs.h"
#include "LegacyLayoutWriter.h"
#include "ManifestDatabaseWriter.h"
#include "MbdbWriter.h"
#include "SampleCaptureTimes.h"
#include "SampleExif.h"
#include "SampleImages.h"
#include "SampleVideos.h"
#include "catalogue/DigestCacheFile.h"
#include "platform/PropertyListWriter.h"
#include "platform/ThumbnailCacheFile.h"

// fotolode-fuzz-seeds DIR: writes DIR/<fuzz target>/<seed> files, built by the same fixture code
// the tests use, so the fuzzers start from the shapes real backups have.
namespace {

using namespace fotolode;

// Makes the folder when it is missing, so a builder can start with its first seed. Binary mode and
// the explicit length keep zero bytes and line ends exactly as built.
void write(const std::filesystem::path& folder, const std::string& name, ByteView bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The inputs that once crashed every reader of property lists: 2.6 MB of nested arrays, and 262 KB
// that expand into 16 GB. Both are longer than libFuzzer's default largest input, so scripts/fuzz.sh
// raises -max_len for the targets that read them.
void hostileSeeds(const std::filesystem::path& folder) {
  write(folder, "nested-175000-arrays", asBytes(fixtures::nestedXmlArrays(175000)));
  // 131072 is 2^17, so that many references to one object of that many bytes stand for 2^34 bytes,
  // the 16 GB named above.
  write(folder, "one-data-object-shared-131072-times", fixtures::expandingBinaryPropertyList(131072, 131072));
}

// Three values in two encodings give seed-0 to seed-5: even numbers are XML, odd ones binary.
void propertyListSeeds(const std::filesystem::path& folder) {
  PropertyList::Dictionary info = fixtures::realisticInfoKeys();
  info["Device Name"] = "Office iPad";
  info["Product Version"] = "6.1.3";
  PropertyList::Dictionary archive;
  // A small keyed archive: the Uid under root is an index into $objects, so 1 leads past "$null"
  // at 0 to the dictionary with Size.
  archive["$top"] = PropertyList(PropertyList::Dictionary{{"root", PropertyList(PropertyList::Uid{1})}});
  archive["$objects"] = PropertyList::Array{
      PropertyList("$null"), PropertyList(PropertyList::Dictionary{{"Size", PropertyList::integer(42)}})};
  int index = 0;
  for (const PropertyList& value : {PropertyList(info), PropertyList(archive),
                                    PropertyList(PropertyList::Dictionary{{"IsEncrypted", PropertyList(true)}})}) {
    for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
      write(folder, "seed-" + std::to_string(index++), PropertyListWriter::encode(value, format));
    }
  }
  hostileSeeds(folder);
}

void fileArchiveSeeds(const std::filesystem::path& folder) {
  fixtures::DatabaseRow row;
  row.relativePath = "Media/DCIM/100APPLE/IMG_0001.HEIC";
  row.size = 2521942;
  row.lastModified = fixtures::utcDate(2021, 1, 17);
  write(folder, "photo", fixtures::keyedArchiveOfFile(row));
  // The row is reused, so this seed keeps the photo's path, size and date and differs only by the
  // key and the flags.
  row.encryptionKey = true;
  row.flags = 2;
  write(folder, "encrypted-folder", fixtures::keyedArchiveOfFile(row));
}

// manifest.plist of both layouts in every pairing of encodings, and the mdinfo and mdbackup files.
void legacyManifestSeeds(const std::filesystem::path& folder) {
  PropertyList::Dictionary files;
  files[fixtures::legacyFileKey("photo")] = fixtures::legacyManifestEntry("MediaDomain", fixtures::utcDate(2010, 5, 3));
  files[fixtures::legacyFileKey("movie")] = fixtures::legacyManifestEntry("MediaDomain", fixtures::utcDate(2010, 5, 4));
  files[fixtures::legacyFileKey("home")] = fixtures::legacyManifestEntry("HomeDomain", std::nullopt);
  // This key goes in as it stands, not through legacyFileKey: taken as a file name, it would climb
  // out of the backup's folder.
  files["../../outside"] = fixtures::legacyManifestEntry("MediaDomain", fixtures::utcDate(2010, 5, 5));
  // The space after \xE0 ends the escape. Without it the letter a would be read as one more hex
  // digit, since an escape takes as many as follow.
  const Bytes jpeg = toBytes("\xFF\xD8\xFF\xE0 a photo");
  std::vector<PropertyList> values;
  // dataFormat is the encoding of the data held inside; the loop further down picks that of the
  // file around it. For the manifest, seed-0 is XML in XML, seed-1 XML in binary, seed-4 binary in
  // XML and seed-5 binary in binary.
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
  // Whole backups, as the target splits its input: manifest.plist, an mdinfo file, an mdbackup file.
  const std::string separator = "\n--fotolode-part--\n";
  // The length is passed along because a binary property list contains zero bytes, at which a
  // string made from the pointer alone would stop.
  auto text = [](const Bytes& bytes) { return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()); };
  const std::vector<std::pair<std::string, std::vector<PropertyList>>> backups = {
      {"ios3-backup",
       {fixtures::legacyManifest(files, PropertyListFormat::Binary),
        fixtures::mdinfoWithMetadata("MediaDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", PropertyListFormat::Binary),
        fixtures::mdbackup("MediaDomain", "Media/DCIM/100APPLE/IMG_0003.JPG", jpeg)}},
      {"ios2-backup",
       {fixtures::legacyManifest(files, PropertyListFormat::Xml),
        fixtures::mdinfoWithPath("HomeDomain", "Media/DCIM/100APPLE/IMG_0001.png"),
        fixtures::mdbackup("HomeDomain", "Media/DCIM/100APPLE/IMG_0002.JPG", jpeg)}},
  };
  for (const auto& [name, layout] : backups) {
    std::string joined;
    for (const PropertyList& file : layout) {
      if (!joined.empty()) joined += separator;
      joined += text(PropertyListWriter::encode(file, PropertyListFormat::Binary));
    }
    write(folder, name, asBytes(joined));
  }
  hostileSeeds(folder);
}

void mbdbSeeds(const std::filesystem::path& folder) {
  const TimePoint when = fixtures::utcDate(2012, 6, 1);
  fixtures::MbdbRecord photo = fixtures::fileRecord("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", 2048, when);
  photo.dataHash = std::string(20, '\x5A');
  photo.properties = {{"com.apple.assetsd.UUID", std::string(16, '\x01')}, {"com.example.note", "hello"}};
  fixtures::MbdbRecord encrypted = photo;
  encrypted.path = "Media/DCIM/100APPLE/IMG_0002.PNG";
  encrypted.something = std::string(44, '\xC7');
  // The literal starts with a zero byte, so its length of 2 is given; without it the string would
  // be empty.
  encrypted.properties = {{"com.apple.installd.static_usage", std::string("\x00\x10", 2)}, {"path", "x.jpg"}};
  fixtures::MbdbRecord bare = fixtures::directoryRecord("MediaDomain", "Media/DCIM", when);
  for (fixtures::MbdbString* field : {&bare.linkTarget, &bare.dataHash, &bare.something}) field->reset();
  fixtures::MbdbRecord link = fixtures::fileRecord("HomeDomain", "Library/link", 0, when);
  link.mode = 0xA1;
  link.linkTarget = "../target";

  const fixtures::MbdbWriter realistic =
      fixtures::MbdbWriter().record(bare).record(photo).record(encrypted).record(link);
  // Claims 255 properties but carries photo's two. It is written last, so a reader that believes
  // the count looks for the other 253 beyond the end of the data.
  fixtures::MbdbRecord announced = photo;
  announced.propertyCount = 255;
  const Bytes& whole = realistic.bytes();
  std::vector<std::pair<std::string, Bytes>> seeds = {
      {"realistic", whole},
      {"header-only", fixtures::MbdbWriter().bytes()},
      {"truncated", Bytes(whole.begin(), whole.end() - 9)},
      {"many-properties-announced", fixtures::MbdbWriter().record(bare).record(announced).bytes()},
      {"non-ascii-path",
       fixtures::MbdbWriter()
           .record(fixtures::fileRecord("CameraRollDomain", "Media/DCIM/100APPLE/\xC3\x89t\xC3\xA9.JPG", 10, when))
           .bytes()},
  };
  for (const auto& [name, bytes] : seeds) write(folder, name, bytes);
}

// Keybags of both schemes, one cut inside a class key, and a stored file key.
void keybagSeeds(const std::filesystem::path& folder) {
  fixtures::EncryptedBackupWriter current("password", fixtures::KeybagScheme::Current, 10000, 10000000);
  fixtures::EncryptedBackupWriter legacy("password", fixtures::KeybagScheme::Legacy, 10000);
  const Bytes& bag = current.keybag();
  write(folder, "current", bag);
  write(folder, "legacy", legacy.keybag());
  // The writer itself gives the offset, so the cut follows the keybag's layout should the length
  // of a field change.
  write(folder, "cut", Bytes(bag.begin(), bag.begin() + static_cast<std::ptrdiff_t>(current.wrappedClassKeyOffset(2))));
  write(folder, "stored-key", current.storedKey(3, fixtures::EncryptedBackupWriter::fileKeyFor("photo")));
}

// Encrypted files under the fuzzer's all-zero key: sound ones of sizes around a block, each after
// the 2 bytes that make the catalogue's size exactly the plain size.
void decryptingFileSeeds(const std::filesystem::path& folder) {
  const Bytes key(32);
  for (std::size_t plain : {0u, 1u, 15u, 16u, 17u, 100u}) {
    Bytes encrypted = fixtures::EncryptedBackupWriter::encrypt(key, Bytes(plain, std::byte{0x5A}));
    // plainSize = file size + 32 - choice: the choice that gives the plain size.
    std::size_t choice = encrypted.size() + 32 - plain;
    // The choice is stored low byte first. If 100 plain bytes encrypt to 112, it is 112 + 32 - 100
    // = 44, stored as 2C 00, and the target's 112 + 32 - 44 gives 100 back.
    Bytes seed{static_cast<std::byte>(choice & 0xff), static_cast<std::byte>(choice >> 8)};
    seed.insert(seed.end(), encrypted.begin(), encrypted.end());
    write(folder, "plain-" + std::to_string(plain), seed);
  }
}

// A movie with its header after its media data, as a phone writes it, and the same header first.
void quickTimeBoxSeeds(const std::filesystem::path& folder) {
  // Builds one box: a 32-bit big-endian size that counts its own 8 header bytes, a type and the
  // body. The type must have four characters, or the size would be wrong. A body of 100 bytes
  // gives 108, written 00 00 00 6C.
  auto box = [](std::string_view type, const Bytes& body) {
    Bytes bytes;
    std::uint32_t size = static_cast<std::uint32_t>(8 + body.size());
    for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::byte>((size >> shift) & 0xff));
    for (char c : type) bytes.push_back(static_cast<std::byte>(c));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
  };
  // The body of a version 0 mvhd, zero but for one byte. Its creation time is the big-endian
  // number in bytes 4 to 7, in seconds since 1904: 0xE0000000 is 3758096384, and less the
  // 2082844800 seconds up to 1970 that is the Unix time 1675251584.
  Bytes header(100);
  header[4] = std::byte{0xe0};  // a creation time in 2023
  Bytes movieHeader = box("mvhd", header);
  Bytes movie = box("moov", movieHeader);
  Bytes last = box("ftyp", Bytes(8));
  Bytes mediaData = box("mdat", Bytes(32, std::byte{7}));
  // Taken while last holds only ftyp. Copied any later, it would bring the media data along and
  // the header would not come first.
  Bytes first = last;
  last.insert(last.end(), mediaData.begin(), mediaData.end());
  last.insert(last.end(), movie.begin(), movie.end());
  first.insert(first.end(), movie.begin(), movie.end());
  write(folder, "header-last", last);
  write(folder, "header-first", first);
}

}  // namespace

// `heic` with two bytes gone from inside its first coded picture, every box's size and offset
// kept (two zero bytes close the gap at the picture's end): the picture decodes only in part, as
// a damaged file's does. Empty if it has no media data box.
Bytes withDamagedPicture(const Bytes& heic) {
  const std::string_view text = asText(heic);
  const std::size_t box = text.find("mdat");
  // The picture's four-byte length follows the box's type; two bytes go from inside its slice,
  // after the unit's header and the slice's first two bytes.
  if (box == std::string_view::npos || box + 8 + 6 > heic.size()) return {};
  const std::size_t picture = box + 8;
  std::size_t length = 0;
  for (std::size_t i = box + 4; i < picture; ++i) length = length << 8 | std::to_integer<std::size_t>(heic[i]);
  if (length < 8 || picture + length > heic.size()) return {};
  Bytes damaged(heic.begin(), heic.begin() + static_cast<std::ptrdiff_t>(picture + 4));
  damaged.insert(damaged.end(), heic.begin() + static_cast<std::ptrdiff_t>(picture + 6),
                 heic.begin() + static_cast<std::ptrdiff_t>(picture + length));
  damaged.insert(damaged.end(), 2, std::byte{0});
  damaged.insert(damaged.end(), heic.begin() + static_cast<std::ptrdiff_t>(picture + length), heic.end());
  return damaged;
}

// Small HEIC stills, with and without EXIF, for the conversion to JPEG, and one whose picture is
// damaged.
void heicConversionSeeds(const std::filesystem::path& folder) {
  static const unsigned char kTiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
  if (auto plain = fixtures::sampleHeic(16, 16, 1)) write(folder, "plain.heic", *plain);
  ByteView tiff(reinterpret_cast<const std::byte*>(kTiff), sizeof kTiff);
  if (auto withExif = fixtures::sampleHeicWithExif(16, 8, 2, tiff)) {
    write(folder, "exif.heic", *withExif);
    const Bytes damaged = withDamagedPicture(*withExif);
    if (!damaged.empty()) write(folder, "damaged-picture.heic", damaged);
  }
}

// Stills whose EXIF holds a camera, an exposure and a place, in JPEG and HEIC.
void photoMetadataSeeds(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  fixtures::ExifFields fields;
  fields.make = "Apple";
  fields.model = "iPhone 12";
  fields.exposureTime = {{1, 60}};
  fields.fNumber = {{16, 10}};
  fields.iso = 100;
  fields.place = {{48.85, 2.29}};
  fields.dateTimeOriginal = "2023:06:01 10:00:00";
  fields.offsetTimeOriginal = "+02:00";
  const Bytes tiff = fixtures::exifTiffWith(fields);
  write(folder, "camera.jpg", fixtures::jpegWithExif(tiff));
  if (auto heic = fixtures::sampleHeicWithExif(16, 8, 2, tiff)) write(folder, "camera.heic", *heic);
}

// Rows are drawn by FuzzedDataProvider, so any bytes are rows; a few shapes to start from.
void photoLibraryRowSeeds(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  write(folder, "plain", asBytes(std::string(64, '\x01') + "DCIM/100APPLE\\IMG_0001.HEIC\\"));
  write(folder, "climbing", asBytes(std::string(32, '\xff') + "../../etc\\passwd\\CPLAssets/x\\"));
}

// Small real movies of each codec and container, turned and not, one a pixel wide (rows shorter
// than a vector register) and one that claims a huge picture.
void videoFrameSeeds(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  struct Seed {
    const char* name;
    fixtures::SampleVideoCodec codec;
    const char* container;
    int turn;
    unsigned width = 32;
  };
  for (const Seed& seed : {Seed{"h264.mov", fixtures::SampleVideoCodec::H264, "mov", 0},
                           Seed{"h264-portrait.mov", fixtures::SampleVideoCodec::H264, "mov", 90},
                           Seed{"mpeg4.mp4", fixtures::SampleVideoCodec::Mpeg4, "mp4", 0},
                           Seed{"mjpeg.mov", fixtures::SampleVideoCodec::Mjpeg, "mov", 180},
                           Seed{"mjpeg-a-pixel-wide.mov", fixtures::SampleVideoCodec::Mjpeg, "mov", 0, 1}}) {
    fixtures::SampleVideo video;
    video.width = seed.width;
    video.height = 16;
    video.frames = 3;
    video.codec = seed.codec;
    video.container = seed.container;
    video.turnClockwise = seed.turn;
    if (auto movie = fixtures::sampleVideo(video)) {
      write(folder, seed.name, *movie);
      if (seed.turn == 0 && seed.codec == fixtures::SampleVideoCodec::H264) {
        write(folder, "huge.mov", fixtures::withStatedVideoSize(*movie, 65535, 65535));
      }
    }
  }
}

// A well-formed cache file of a small tile, and one cut short.
void thumbnailCacheFileSeeds(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  Bytes file = ThumbnailCacheFile::header("12:/backups/one\n", 2, 2, 1);
  file.resize(file.size() + 2 * 2 * 4, std::byte{0x7f});
  write(folder, "tile", file);
  file.resize(file.size() - 3);
  write(folder, "cut-short", file);
}

// A cache file of two photos, one named in bytes that are not UTF-8, and the same cut short.
void digestCacheSeeds(const std::filesystem::path& folder) {
  DigestCacheFile file;
  file.key = "path=/home/user/Backup/00008030\ndate=1704067200000000000\nManifest.db=4096,1704067200000000000\n";
  ContentSha256 digest{};
  digest.fill(0x5A);
  file.entries.push_back({"/home/user/Backup/00008030/Media/DCIM/100APPLE/IMG_0001.HEIC", 2'400'000, digest});
  digest.fill(0xA5);
  file.entries.push_back({"/home/user/Backup/00008030/Media/DCIM/100APPLE/\xff.JPG", 0, digest});
  const Bytes bytes = file.serialized();
  write(folder, "two-photos", bytes);
  write(folder, "cut", ByteView(bytes).first(bytes.size() / 2));
  write(folder, "empty", DigestCacheFile{}.serialized());
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fotolode-fuzz-seeds DIR\n";
    return 2;
  }
  std::filesystem::path root = argv[1];
  propertyListSeeds(root / "fuzz_property_list");
  fileArchiveSeeds(root / "fuzz_file_archive");
  legacyManifestSeeds(root / "fuzz_legacy_manifest");
  mbdbSeeds(root / "fuzz_mbdb_reader");
  keybagSeeds(root / "fuzz_keybag");
  decryptingFileSeeds(root / "fuzz_decrypting_file");
  heicConversionSeeds(root / "fuzz_heic_conversion");
  photoLibraryRowSeeds(root / "fuzz_photo_library_rows");
  quickTimeBoxSeeds(root / "fuzz_quicktime_boxes");
  videoFrameSeeds(root / "fuzz_video_frame");
  thumbnailCacheFileSeeds(root / "fuzz_thumbnail_cache_file");
  digestCacheSeeds(root / "fuzz_digest_cache_file");
  photoMetadataSeeds(root / "fuzz_photo_metadata");
  return 0;
}
