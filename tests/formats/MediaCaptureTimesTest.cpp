/*
 * Tests how capture times are read from media bytes and how a list of records takes them on. The
 * first suites feed built movie boxes, EXIF date texts and JPEG blocks straight to the parsers,
 * well formed and damaged. The later ones write real files into a temporary backup folder, run
 * withCaptureTimes over a MediaList and compare times, sources, order and file sizes with what
 * went in. Items the library already dated keep their time, and links, folders and FIFOs in place
 * of a file yield neither a time nor a size.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "SampleCaptureTimes.h"
#include "SampleImages.h"
#include "TemporaryFolder.h"
#include "formats/ExifCaptureTime.h"
#include "formats/MediaCaptureTimes.h"
#include "formats/MediaList.h"
#include "formats/QuickTimeCreationTime.h"

namespace fotolode {
namespace {

// 2023-06-01T08:00:00Z
constexpr std::int64_t kJune2023 = 1685606400;
// QuickTime counts seconds from 1904, so this is the distance to the Unix epoch. k1904 + kJune2023
// is 3768451200, which still fits the unsigned 32-bit field of a version 0 header but would
// overflow a signed one.
constexpr std::uint64_t k1904 = 2082844800;

// Appends the low `width` bytes of the value, highest byte first, as both ISO boxes and JPEG
// segments want them: value 1 at width 4 gives 00 00 00 01. Bits above the width are dropped
// silently, and a width over 8 would shift too far.
void putBig(Bytes& bytes, std::uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xff));
}

using fixtures::concat;
using fixtures::exifTiff;
using fixtures::ftyp;
using fixtures::jpegWithExif;
using fixtures::movie;
using fixtures::movieHeader;

Bytes box(std::string_view type, const Bytes& body) {
  return fixtures::isoBox(type, body);
}

// One built movie and the Unix seconds it must give. An empty `expected` means the reader must
// answer with no time at all, not with zero.
struct MovieCase {
  const char* name;
  Bytes bytes;
  std::optional<std::int64_t> expected;
};

class AMovieHeader : public ::testing::TestWithParam<MovieCase> {};

TEST_P(AMovieHeader, GivesTheCreationTimeOnlyWhereItsBoxesAddUp) {
  auto time = quickTimeCreationTime(GetParam().bytes);
  if (GetParam().expected) {
    // Asserted rather than expected, because the next line dereferences the time.
    ASSERT_TRUE(time);
    EXPECT_EQ(unixSeconds(*time), *GetParam().expected);
  } else {
    EXPECT_FALSE(time);
  }
}

// Drops `cut` bytes from the end while the sizes written in the boxes still count them. The cut
// must not exceed the length, since the unsigned subtraction would wrap to an enormous size.
Bytes truncated(Bytes bytes, std::size_t cut) {
  bytes.resize(bytes.size() - cut);
  return bytes;
}

// Expects a box with the plain eight-byte header, four of size and four of type. The wide size
// goes between the type and the body.
Bytes withLargeSize(const Bytes& boxBytes) {
  // The same box with a 64-bit size: size field 1, then the real size.
  Bytes bytes;
  putBig(bytes, 1, 4);
  bytes.insert(bytes.end(), boxBytes.begin() + 4, boxBytes.begin() + 8);
  // The extra field counts towards the box's own size: a 72-byte box with 64 bytes of body becomes
  // 80 bytes long and says 80.
  putBig(bytes, boxBytes.size() + 8, 8);
  bytes.insert(bytes.end(), boxBytes.begin() + 8, boxBytes.end());
  return bytes;
}

// In the ISO box format a size of zero means that the box runs to the end of the file, so this
// makes sense only for the last box. At least four bytes must be there to overwrite.
Bytes sizeSaysZero(Bytes bytes) {
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = std::byte{0};
  return bytes;
}

// Overwrites only the big-endian size and leaves the body as it was, so the box claims a length it
// does not have. A size of 4000 is written as 00 00 0f a0.
Bytes lyingSize(Bytes bytes, std::uint32_t size) {
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::byte>(size >> (8 * (3 - i)));
  return bytes;
}

// The refused cases each break one rule. An unset time of 0 must not come out as the year 1904.
// BoxShorterThanItsHeader puts an intact movie behind a box of size 3, so a reader that skipped
// ahead to it would answer 1 instead of nothing. HeaderOutsideTheMovie has a good header at the
// top level and an empty "moov", so the nesting counts too. The case names become test names and
// must stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, AMovieHeader,
    ::testing::Values(
        MovieCase{"VersionZero", movie(movieHeader(0, k1904 + kJune2023)), kJune2023},
        MovieCase{"VersionOne", movie(movieHeader(1, k1904 + kJune2023)), kJune2023},
        MovieCase{"HeaderFirst", concat({ftyp(), box("moov", movieHeader(0, k1904 + kJune2023))}), kJune2023},
        MovieCase{
            "LargeSizedMediaData",
            concat({ftyp(), withLargeSize(box("mdat", Bytes(64))), box("moov", movieHeader(0, k1904 + kJune2023))}),
            kJune2023},
        MovieCase{"LastBoxToTheEnd", concat({ftyp(), sizeSaysZero(box("moov", movieHeader(0, k1904 + kJune2023)))}),
                  kJune2023},
        MovieCase{"TimeNeverSet", movie(movieHeader(0, 0)), std::nullopt},
        MovieCase{"TimeBeyondReason", movie(movieHeader(1, ~std::uint64_t{0})), std::nullopt},
        MovieCase{"UnknownVersion", movie(movieHeader(7, k1904 + kJune2023)), std::nullopt},
        MovieCase{"HeaderCutOff", truncated(concat({ftyp(), box("moov", movieHeader(0, k1904 + kJune2023))}), 90),
                  std::nullopt},
        MovieCase{"HeaderOutsideTheMovie", concat({ftyp(), movieHeader(0, k1904 + kJune2023), box("moov", {})}),
                  std::nullopt},
        MovieCase{"NoMovie", concat({ftyp(), box("mdat", Bytes(64))}), std::nullopt},
        MovieCase{"BoxLongerThanTheFile", concat({ftyp(), lyingSize(box("mdat", Bytes(8)), 0xfffffff0)}), std::nullopt},
        MovieCase{"BoxShorterThanItsHeader", concat({lyingSize(ftyp(), 3), box("moov", movieHeader(0, k1904 + 1))}),
                  std::nullopt},
        MovieCase{"HeaderLongerThanTheMovie",
                  concat({ftyp(), box("moov", lyingSize(movieHeader(0, k1904 + kJune2023), 4000))}), std::nullopt},
        MovieCase{"Empty", Bytes{}, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A clock text, an optional zone offset text and the Unix seconds they make together. No offset is
// a valid input, whereas an empty `expected` means that the text must be refused.
struct ExifDateCase {
  const char* name;
  const char* dateTime;
  std::optional<std::string_view> offset;
  std::optional<std::int64_t> expected;
};

class AnExifDate : public ::testing::TestWithParam<ExifDateCase> {};

TEST_P(AnExifDate, IsReadAsUtcOnlyWhenItIsExactlyADate) {
  // The offset is subtracted from the clock: 10:00 at +02:00 and 04:30 at -03:30 are both 08:00
  // UTC, hence the same kJune2023 for both.
  auto time = exifDateTime(GetParam().dateTime, GetParam().offset);
  if (GetParam().expected) {
    ASSERT_TRUE(time);
    EXPECT_EQ(unixSeconds(*time), *GetParam().expected);
  } else {
    EXPECT_FALSE(time);
  }
}

// A malformed offset refuses the whole date instead of falling back to UTC, as "+2:00" and
// "+25:00" show. The last two cases lie on either side of 2262, where a signed 64-bit count of
// nanoseconds since 1970 runs out: 2261 must still be read, 9999 must give nothing rather than a
// wrapped time.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnExifDate,
    ::testing::Values(ExifDateCase{"EastOfGreenwich", "2023:06:01 10:00:00", "+02:00", kJune2023},
                      ExifDateCase{"WestOfGreenwich", "2023:06:01 04:30:00", "-03:30", kJune2023},
                      ExifDateCase{"NoOffset", "2023:06:01 08:00:00", std::nullopt, kJune2023},
                      ExifDateCase{"Unset", "0000:00:00 00:00:00", std::nullopt, std::nullopt},
                      ExifDateCase{"NoSuchDay", "2023:02:30 08:00:00", std::nullopt, std::nullopt},
                      ExifDateCase{"Cut", "2023:06:01 08:0", std::nullopt, std::nullopt},
                      ExifDateCase{"Letters", "2023:06:01 08:0x:00", std::nullopt, std::nullopt},
                      ExifDateCase{"BadOffset", "2023:06:01 08:00:00", "+2:00", std::nullopt},
                      ExifDateCase{"OffsetTooFar", "2023:06:01 08:00:00", "+25:00", std::nullopt},
                      ExifDateCase{"BeyondWhatATimeCanHold", "9999:12:31 23:59:59", "+00:00", std::nullopt},
                      ExifDateCase{"LastYearATimeHolds", "2261:01:01 00:00:00", "+00:00", std::int64_t{9183110400}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Goes through the JPEG segment and the TIFF directories, where the suite above passes in the
// texts directly. The clock says 10:00 and the offset takes off two hours.
TEST(AnExifBlock, GivesDateTimeOriginalInUtcByItsOffset) {
  auto time = exifCaptureTime(jpegWithExif(exifTiff("2023:06:01 10:00:00", "+02:00")));
  ASSERT_TRUE(time);
  EXPECT_EQ(unixSeconds(*time), kJune2023);
}

TEST(AnExifBlock, WithoutAnOffsetGivesTheClockTimeAsUtc) {
  auto time = exifCaptureTime(jpegWithExif(exifTiff("2023:06:01 08:00:00", std::nullopt)));
  ASSERT_TRUE(time);
  EXPECT_EQ(unixSeconds(*time), kJune2023);
}

TEST(AnExifBlock, ThatIsCutOffOrLyingGivesNothingAndNeverThrows) {
  Bytes jpeg = jpegWithExif(exifTiff("2023:06:01 10:00:00", "+02:00"));
  // Tries each prefix from 0 to 119 bytes, so the sample JPEG must be at least 119 bytes long for
  // the iterators to stay in range. Only the absence of an exception is asked here, not what the
  // call answers.
  for (std::size_t length = 0; length < 120; ++length) {
    Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_NO_THROW((void)exifCaptureTime(cut));
  }
  // The EXIF directory's entry count and the date's offset pointing far beyond the block.
  Bytes lying = jpeg;
  // The TIFF block begins at byte 12 of the JPEG: two bytes of image start, two of marker, two of
  // length and six of EXIF signature. The EXIF directory lies 26 bytes into it, so bytes 38 and 39
  // are its entry count, which now claims 65535 entries. A change to the layout that exifTiff
  // writes would move these positions.
  lying[12 + 26] = std::byte{0xff};
  lying[12 + 26 + 1] = std::byte{0xff};
  EXPECT_NO_THROW((void)exifCaptureTime(lying));
  Bytes farOffset = jpegWithExif(exifTiff("2023:06:01 10:00:00", std::nullopt));
  // Past the two-byte count, the value field of the first entry starts 8 bytes in, at byte 48. It
  // becomes 0x7f7f7f7f, the same number in either byte order, so the date's text would lie about
  // two gigabytes away. Here no time at all may come back.
  for (int i = 0; i < 4; ++i) farOffset[12 + 26 + 2 + 8 + static_cast<std::size_t>(i)] = std::byte{0x7f};
  EXPECT_FALSE(exifCaptureTime(farOffset));
  EXPECT_FALSE(exifCaptureTime(fixtures::sampleJpeg(16, 16, 3)));
  EXPECT_FALSE(exifCaptureTime(toBytes("not an image at all")));
}

// Gives each test its own temporary folder, with the backup in a subfolder so that a test can also
// place files beside it, outside the backup.
class CaptureTimesOfAList : public ::testing::Test {
 protected:
  std::filesystem::path backup() const { return root_.path() / "backup"; }

  // Writes the bytes to a file in the backup and answers the record as it stands before the pass.
  // A name with a folder in it, such as "ab/0.JPG", needs that folder made beforehand, since only
  // the backup folder itself is created here.
  MediaRecord fileRecord(const std::string& name, const Bytes& bytes, MediaKind kind, TakenSource source) {
    std::filesystem::create_directories(backup());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it.
    std::ofstream(backup() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    MediaRecord record;
    record.kind = kind;
    record.uniquePath = (backup() / name).string();
    record.name = name;
    record.access = BackupFileBytes{name, std::nullopt, false};
    // Library times are 1000 and file dates 2000, both far from the dates in the samples, so a
    // check can tell an untouched time from one read out of the bytes and also which of the two it
    // was.
    record.taken = timeFromUnixSeconds(source == TakenSource::Library ? 1000 : 2000);
    record.takenSource = source;
    return record;
  }

  fixtures::TemporaryFolder root_;
};

// Covers the ways a record can go: a photo and a movie that get their own times, a photo without a
// date that keeps its file date, and a photo whose EXIF date must not replace the library's.
TEST_F(CaptureTimesOfAList, DatesWhatTheLibraryDidNotFromTheItemsOwnBytesAndKeepsTheOrder) {
  std::vector<MediaRecord> records;
  records.push_back(fileRecord("b.JPG", jpegWithExif(exifTiff("2023:06:01 10:00:00", "+02:00")), MediaKind::Photo,
                               TakenSource::FileDate));
  // One minute later than the photo, so that a time given to the wrong record shows.
  records.push_back(
      fileRecord("a.MOV", movie(movieHeader(0, k1904 + kJune2023 + 60)), MediaKind::Video, TakenSource::FileDate));
  records.push_back(fileRecord("c.JPG", fixtures::sampleJpeg(16, 16, 4), MediaKind::Photo, TakenSource::FileDate));
  records.push_back(fileRecord("d.JPG", jpegWithExif(exifTiff("2023:06:01 10:00:00", "+02:00")), MediaKind::Photo,
                               TakenSource::Library));
  // The listing differs from the order of the records, which lets the test see that the records
  // stay in their places and the listing is carried over unchanged.
  MediaList list(backup(), std::move(records), nullptr, {3, 0, 1, 2});

  auto dated = withCaptureTimes(list);

  ASSERT_EQ(dated->size(), 4u);
  EXPECT_EQ(dated->listing(), (std::vector<std::size_t>{3, 0, 1, 2}));
  const auto& got = dated->records();
  EXPECT_EQ(got[0].takenSource, TakenSource::Metadata);
  EXPECT_EQ(unixSeconds(*got[0].taken), kJune2023);
  EXPECT_EQ(got[1].takenSource, TakenSource::Metadata);
  EXPECT_EQ(unixSeconds(*got[1].taken), kJune2023 + 60);
  EXPECT_EQ(got[2].takenSource, TakenSource::FileDate);
  EXPECT_EQ(unixSeconds(*got[2].taken), 2000);
  EXPECT_EQ(got[3].takenSource, TakenSource::Library);
  EXPECT_EQ(unixSeconds(*got[3].taken), 1000);
  // Compares addresses: the lookup by path must point into the new list's own records, not into
  // those of the list it was made from.
  EXPECT_EQ(dated->find(got[1].uniquePath), &got[1]);
}

// The record has no time to begin with and no file is written for it, so the time can only come
// from the bytes in memory. The version 1 header also takes the 64-bit time field through the
// list.
TEST_F(CaptureTimesOfAList, ReadsHeldBytesAsWellAsFiles) {
  MediaRecord record;
  record.kind = MediaKind::Video;
  record.uniquePath = (backup() / "held.MOV").string();
  record.access = HeldBytes{std::make_shared<const Bytes>(movie(movieHeader(1, k1904 + kJune2023)))};
  std::vector<MediaRecord> records{record};
  MediaList list(backup(), std::move(records));
  auto dated = withCaptureTimes(list);
  ASSERT_TRUE(dated->records()[0].taken);
  EXPECT_EQ(unixSeconds(*dated->records()[0].taken), kJune2023);
  EXPECT_EQ(dated->records()[0].takenSource, TakenSource::Metadata);
}

// Enough items for several threads to share them: each is dated from its own file, in its own
// place, and a file that is not a regular file beneath the backup (a link to a dated photo, a
// photo in a folder that is a link, none at all) is not read, as everywhere else.
TEST_F(CaptureTimesOfAList, DatesManyItemsEachFromItsOwnFileAndFollowsNoLink) {
  const std::filesystem::path outside = root_.path() / "outside";
  std::filesystem::create_directories(outside);
  // Dated 2001, unlike each item in the list, so a link that was followed would show as a wrong
  // time and a wrong source.
  const Bytes outsidePhoto = jpegWithExif(exifTiff("2001:01:01 00:00:00", "+00:00"));
  std::ofstream(outside / "dated.JPG", std::ios::binary)
      .write(reinterpret_cast<const char*>(outsidePhoto.data()), static_cast<std::streamsize>(outsidePhoto.size()));
  std::filesystem::create_directories(backup() / "ab");
  std::filesystem::create_directory_symlink(outside, backup() / "cd");
  constexpr int kItems = 1500;
  std::vector<MediaRecord> records;
  for (int i = 0; i < kItems; ++i) {
    char clock[32];
    // Each item gets its own second: item 1499 reads 10:24:59, which at +02:00 is kJune2023 +
    // 1499. A time that landed on another item's record therefore fails the check.
    std::snprintf(clock, sizeof clock, "2023:06:01 %02d:%02d:%02d", 10 + i / 3600, i / 60 % 60, i % 60);
    const std::string name = "ab/" + std::to_string(i) + ".JPG";
    MediaRecord record =
        fileRecord(name, jpegWithExif(exifTiff(clock, "+02:00")), MediaKind::Photo, TakenSource::FileDate);
    // Three of every four items are spoiled, each group in its own way, so readable and unreadable
    // files alternate throughout the list.
    if (i % 4 == 1) {
      // The regular file has to go first, because create_symlink fails on a path that exists.
      std::filesystem::remove(backup() / name);
      std::filesystem::create_symlink(outside / "dated.JPG", backup() / name);
    } else if (i % 4 == 2) {
      std::filesystem::remove(backup() / name);
    } else if (i % 4 == 3) {
      // The item's own regular file stays where it was, but its bytes are now asked for through
      // the linked folder "cd". The target is a regular file, so only a check of the folders on
      // the way can refuse it.
      record.access = BackupFileBytes{"cd/dated.JPG", std::nullopt, false};
    }
    records.push_back(std::move(record));
  }
  MediaList list(backup(), std::move(records));

  auto dated = withCaptureTimes(list);

  ASSERT_EQ(dated->size(), static_cast<std::size_t>(kItems));
  for (int i = 0; i < kItems; ++i) {
    const MediaRecord& record = dated->records()[static_cast<std::size_t>(i)];
    if (i % 4 == 0) {
      EXPECT_EQ(record.takenSource, TakenSource::Metadata) << i;
      EXPECT_EQ(unixSeconds(*record.taken), kJune2023 + i) << i;
    } else {
      EXPECT_EQ(record.takenSource, TakenSource::FileDate) << i;
      EXPECT_EQ(unixSeconds(*record.taken), 2000) << i;
    }
  }
}

// A JPEG whose EXIF segment has `before` large application segments ahead of it and `after`
// behind it, as phones write maker data, depth maps and ICC profiles around it.
Bytes jpegWithSegmentsAround(int before, int after) {
  const Bytes plain = jpegWithExif(exifTiff("2023:06:01 10:00:00", "+02:00"));
  // Builds `count` segments of 60002 bytes each, a two-byte marker followed by 60000 bytes.
  auto segments = [](int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
      putBig(bytes, 0xffe3, 2);
      putBig(bytes, 60000, 2);
      // A JPEG segment's length counts its own two bytes but not the marker, so 59998 bytes of
      // filling remain.
      bytes.insert(bytes.end(), 60000 - 2, std::byte{0x5a});
    }
    return bytes;
  };
  // Start of image, then the segments, then the EXIF segment and the image of the plain JPEG.
  const std::size_t exifEnd =
      4 + ((std::to_integer<std::size_t>(plain[4]) << 8) | std::to_integer<std::size_t>(plain[5]));
  return concat({Bytes(plain.begin(), plain.begin() + 2), segments(before),
                 Bytes(plain.begin() + 2, plain.begin() + static_cast<std::ptrdiff_t>(exifEnd)), segments(after),
                 Bytes(plain.begin() + static_cast<std::ptrdiff_t>(exifEnd), plain.end())});
}

// Numbers of 60002-byte segments on either side of the EXIF segment, and whether the date must
// still be found.
struct PrefixCase {
  const char* name;
  int before;
  int after;
  bool dated;
};

class AStillInTheBackup : public ::testing::TestWithParam<PrefixCase> {};

// Read from its file in the backup, from bytes in memory and through the list, a still gives the
// same time: wherever its EXIF lies within the first bytes read, and none past them.
TEST_P(AStillInTheBackup, IsDatedWhereverItsExifLiesWithinTheFirstBytes) {
  const PrefixCase& c = GetParam();
  const Bytes jpeg = jpegWithSegmentsAround(c.before, c.after);
  fixtures::TemporaryFolder folder;
  std::ofstream(folder.path() / "IMG.JPG", std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  auto file = ReadOnlyFile::open(folder.path() / "IMG.JPG");
  ASSERT_TRUE(file);
  // The open file is moved into the call, so `file` must not be used after this line.
  const auto fromFile = captureTimeOf(MediaKind::Photo, std::move(*file));
  const auto fromBytes = captureTimeOf(MediaKind::Photo, jpeg);
  // Compares the optionals themselves, so the two ways must also agree where neither finds a time.
  EXPECT_EQ(fromFile, fromBytes);
  EXPECT_EQ(fromFile.has_value(), c.dated);
  if (fromFile) {
    EXPECT_EQ(unixSeconds(*fromFile), kJune2023);
  }
}

// Two segments ahead put the EXIF marker at byte 120006, which must still be reached, and five put
// it at byte 300012, which must not. Segments behind the EXIF must make no difference.
INSTANTIATE_TEST_SUITE_P(Layouts, AStillInTheBackup,
                         ::testing::Values(PrefixCase{"ExifFirst", 0, 0, true},
                                           PrefixCase{"ExifFirstThenLargeSegments", 0, 3, true},
                                           PrefixCase{"ExifPastTheFirstRead", 2, 0, true},
                                           PrefixCase{"ExifPastTheFirstReadThenMore", 2, 1, true},
                                           PrefixCase{"ExifPastThePrefix", 5, 0, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// Where no item's bytes say when it was taken, the list given is the list answered.
TEST_F(CaptureTimesOfAList, LeavesAListOfUndatedItemsAsItIs) {
  std::vector<MediaRecord> records;
  records.push_back(fileRecord("a.JPG", fixtures::sampleJpeg(16, 16, 4), MediaKind::Photo, TakenSource::FileDate));
  // 300 equal bytes that are no JPEG despite the name, next to a real JPEG that merely lacks a
  // date. Both must leave the list alone.
  records.push_back(fileRecord("b.JPG", Bytes(300, std::byte{0x42}), MediaKind::Photo, TakenSource::FileDate));
  MediaList list(backup(), std::move(records), nullptr, {1, 0});
  auto dated = withCaptureTimes(list);
  // The addresses are compared, not the contents: the answer must share the records of the list
  // given instead of holding an equal copy.
  EXPECT_EQ(&dated->records(), &list.records());
  EXPECT_EQ(dated->listing(), (std::vector<std::size_t>{1, 0}));
}

// Each way a content file may be (or not be) there, as the pass that reads the times meets it.
enum class FileState { Regular, Empty, Missing, LinkToAFile, InAFolderThatIsALink, AFolder, AFifo };

// `size` is what item 0 must give, and an empty one means that no size may be given. The regular
// files grow from item to item, which the test adds itself.
struct FileSizeCase {
  const char* name;
  FileState state;
  TakenSource source;
  std::optional<std::uint64_t> size;
};

class AFileSizeAfterThePass : public ::testing::TestWithParam<FileSizeCase> {
 protected:
  fixtures::TemporaryFolder root_;
};

// The size a listing gives after the pass that read the times (which keeps what its opens found,
// so that the listing need not look each file up again) is the one a lookup of the file gives:
// for every item of a list long enough for several threads, each with its own table of files.
TEST_P(AFileSizeAfterThePass, IsTheSizeALookupOfTheFileGives) {
  const FileSizeCase& c = GetParam();
  const std::filesystem::path backup = root_.path() / "backup";
  const std::filesystem::path outside = root_.path() / "outside";
  std::filesystem::create_directories(backup / "ab");
  std::filesystem::create_directories(outside);
  // Nine bytes, a size that no case expects, so a lookup that followed a link would give itself
  // away.
  std::ofstream(outside / "secret.JPG", std::ios::binary) << std::string(9, 's');
  std::filesystem::create_directory_symlink(outside, backup / "cd");
  constexpr int kItems = 1200;
  std::vector<MediaRecord> records;
  for (int i = 0; i < kItems; ++i) {
    const std::string name = "ab/" + std::to_string(i) + ".JPG";
    const std::filesystem::path file = backup / name;
    std::string entry = name;
    switch (c.state) {
      case FileState::Regular:
        // Sizes that differ from item to item, so that one given to the wrong item shows.
        std::ofstream(file, std::ios::binary) << std::string(37 + static_cast<std::size_t>(i % 7), 'x');
        break;
      case FileState::Empty:
        std::ofstream(file, std::ios::binary).flush();
        break;
      case FileState::Missing:
        break;
      case FileState::LinkToAFile:
        std::filesystem::create_symlink(outside / "secret.JPG", file);
        break;
      case FileState::InAFolderThatIsALink:
        // Nothing is written at the item's own path in this state. The record points through the
        // linked folder instead.
        entry = "cd/secret.JPG";
        break;
      case FileState::AFolder:
        std::filesystem::create_directory(file);
        break;
      case FileState::AFifo:
        // A plain blocking open of a FIFO for reading waits until someone writes to it, and nobody
        // does here, so a pass that opened it that way would hang rather than fail.
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        break;
    }
    MediaRecord record;
    record.uniquePath = (backup / name).string();
    record.name = name;
    record.access = BackupFileBytes{entry, std::nullopt, false};
    record.taken = timeFromUnixSeconds(1000);
    // Decides whether the pass opens the file at all, which the last check in the loop below
    // depends on.
    record.takenSource = c.source;
    records.push_back(std::move(record));
  }
  MediaList list(backup, std::move(records));

  auto passed = withCaptureTimes(list);
  // And every size the pass left to look up, looked up for a listing.
  auto measured = withMeasuredFileSizes(*passed);

  // One table of folders serves all the lookups below, so the overload that takes it is tested
  // with state left over from earlier items.
  ContentFolders folders = passed->contentFolders();
  for (int i = 0; i < kItems; ++i) {
    const MediaRecord& record = passed->records()[static_cast<std::size_t>(i)];
    std::optional<std::uint64_t> expected = c.size;
    // Item 9 is expected at 37 + 2 = 39 bytes. An empty expectation stays empty.
    if (expected && c.state == FileState::Regular) *expected += static_cast<std::uint64_t>(i % 7);
    EXPECT_EQ(list.sizeOf(list.records()[static_cast<std::size_t>(i)]), expected) << i;
    EXPECT_EQ(passed->sizeOf(record), expected) << i;
    EXPECT_EQ(passed->sizeOf(record, folders), expected) << i;
    EXPECT_EQ(measured->sizeOf(record), expected) << i;
    // Having been measured and having a size are different things: a missing file must count as
    // measured here although its size is empty.
    EXPECT_NE(measured->measuredFileSize(record), MediaList::kNotMeasured) << i;
    // The pass that reads the times measures what it opens, and opens only what the library left.
    EXPECT_EQ(passed->measuredFileSize(record) == MediaList::kNotMeasured, c.source == TakenSource::Library) << i;
  }
}

// The first seven cases are left for the pass to open and the rest are dated by the library.
// States that appear in both groups expect the same size, whichever way it was found.
INSTANTIATE_TEST_SUITE_P(
    Files, AFileSizeAfterThePass,
    ::testing::Values(
        FileSizeCase{"Regular", FileState::Regular, TakenSource::FileDate, 37},
        FileSizeCase{"Empty", FileState::Empty, TakenSource::FileDate, 0},
        FileSizeCase{"Missing", FileState::Missing, TakenSource::FileDate, std::nullopt},
        FileSizeCase{"ALinkToAFile", FileState::LinkToAFile, TakenSource::FileDate, std::nullopt},
        FileSizeCase{"InAFolderThatIsALink", FileState::InAFolderThatIsALink, TakenSource::FileDate, std::nullopt},
        FileSizeCase{"AFolder", FileState::AFolder, TakenSource::FileDate, std::nullopt},
        FileSizeCase{"AFifo", FileState::AFifo, TakenSource::FileDate, std::nullopt},
        // Dated by the library, the file is not opened, and its size is looked up.
        FileSizeCase{"RegularDatedByTheLibrary", FileState::Regular, TakenSource::Library, 37},
        FileSizeCase{"MissingDatedByTheLibrary", FileState::Missing, TakenSource::Library, std::nullopt},
        FileSizeCase{"ALinkDatedByTheLibrary", FileState::LinkToAFile, TakenSource::Library, std::nullopt},
        FileSizeCase{"InAFolderThatIsALinkDatedByTheLibrary", FileState::InAFolderThatIsALink, TakenSource::Library,
                     std::nullopt},
        FileSizeCase{"AFifoDatedByTheLibrary", FileState::AFifo, TakenSource::Library, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

// The sizes the pass found go with the records they were found for: into the list with the new
// times, and not to a record that is not one of the list's own (a companion).
TEST_F(CaptureTimesOfAList, KeepsTheSizesItFoundWithTheirRecords) {
  std::vector<MediaRecord> records;
  records.push_back(fileRecord("a.JPG", jpegWithExif(exifTiff("2023:06:01 10:00:00", "+02:00")), MediaKind::Photo,
                               TakenSource::FileDate));
  records.push_back(fileRecord("b.JPG", Bytes(300, std::byte{0x42}), MediaKind::Photo, TakenSource::FileDate));
  // Written to the backup like the others but never added to the records, so the list has no place
  // for a size of it.
  MediaRecord companion = fileRecord("b.MOV", Bytes(20, std::byte{0x43}), MediaKind::Video, TakenSource::FileDate);
  MediaList list(backup(), std::move(records));

  auto dated = withCaptureTimes(list);

  // Written anew after the pass, so that a size looked up again and one kept tell themselves apart.
  std::ofstream(backup() / "a.JPG", std::ios::binary) << "changed";
  std::ofstream(backup() / "b.JPG", std::ios::binary) << "changed";
  std::ofstream(backup() / "b.MOV", std::ios::binary) << "changed";
  // Built again because the file no longer holds these bytes. Its length is the size the pass must
  // have found.
  const Bytes dated0 = jpegWithExif(exifTiff("2023:06:01 10:00:00", "+02:00"));
  ASSERT_EQ(dated->records()[0].takenSource, TakenSource::Metadata);
  EXPECT_EQ(dated->sizeOf(dated->records()[0]), dated0.size());
  EXPECT_EQ(dated->sizeOf(dated->records()[1]), 300u);
  EXPECT_EQ(dated->sizeOf(companion), 7u);
  // A list made from the same records in another place has sizes of its own.
  EXPECT_EQ(list.sizeOf(list.records()[1]), 7u);
}

}  // namespace
}  // namespace fotolode
