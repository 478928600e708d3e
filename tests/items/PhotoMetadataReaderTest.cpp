/*
 * Checks what PhotoMetadataReader finds in a still's Exif block and how read joins that with a
 * media record. Most stills come from cameraFields, wrapped as a TIFF block inside a JPEG or HEIC.
 * Two tables run readExif over intact and damaged stills, and single tests after them cover read,
 * text cleaning, dates and nameInBackup. The expected literals repeat the values in cameraFields,
 * so the two must change together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "BackupFixture.h"
#include "HeldRecords.h"
#include "SampleCaptureTimes.h"
#include "SampleExif.h"
#include "SampleImages.h"
#include "items/PhotoMetadataReader.h"

namespace fotolode {
namespace {

using fixtures::ExifFields;

ExifFields cameraFields() {
  ExifFields fields;
  fields.make = "Apple";
  fields.model = "iPhone 12 Pro";
  fields.lens = "iPhone 12 Pro back triple camera 4.2mm f/1.6";
  // Fractions are numerator and denominator, as Exif stores them: {1, 120} must come back as 1/120
  // of a second, {16, 10} as f/1.6 and {42, 10} as 4.2 mm.
  fields.exposureTime = {{1, 120}};
  fields.fNumber = {{16, 10}};
  fields.iso = 64;
  fields.focalLength = {{42, 10}};
  fields.pixelSize = {{4032, 3024}};
  fields.place = {{48.858222, 2.2945}};
  // A local clock time that means little without the offset below it: 10:00 at +02:00 is 08:00
  // UTC, which is what the test expects along with an offset of 7200 seconds.
  fields.dateTimeOriginal = "2023:06:01 10:00:00";
  fields.offsetTimeOriginal = "+02:00";
  return fields;
}

// Each still is built as a phone or camera would write it; what the reader must find in it.
struct ExifCase {
  std::string name;
  // Runs inside the test rather than when the table is registered. An empty result skips the row.
  std::function<std::optional<Bytes>()> photo;
  // True where the still carries cameraFields; false means the camera and time fields must come
  // back empty.
  bool camera;
  std::optional<MediaPlace> place;
};

// GoogleTest prints a row's parameter through this operator, so a failure shows the case's name
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ExifCase& c) {
  return out << c.name;
}

class AStillsExif : public ::testing::TestWithParam<ExifCase> {};

TEST_P(AStillsExif, GivesWhatTheCameraWrote) {
  std::optional<Bytes> photo = GetParam().photo();
  if (!photo) GTEST_SKIP() << "no HEVC encoder installed";
  PhotoMetadata found = PhotoMetadataReader::readExif(*photo);
  if (GetParam().camera) {
    EXPECT_EQ(found.cameraMake, "Apple");
    EXPECT_EQ(found.cameraModel, "iPhone 12 Pro");
    EXPECT_EQ(found.lens, "iPhone 12 Pro back triple camera 4.2mm f/1.6");
    ASSERT_TRUE(found.exposureSeconds);
    EXPECT_DOUBLE_EQ(*found.exposureSeconds, 1.0 / 120);
    // Exact comparison holds because 16 / 10 divided as doubles rounds to the same value as the
    // literal 1.6. A detour through float would fail here.
    EXPECT_EQ(found.fNumber, 1.6);
    EXPECT_EQ(found.iso, 64u);
    EXPECT_EQ(found.focalLengthMillimetres, 4.2);
    EXPECT_EQ(found.width, 4032u);
    EXPECT_EQ(found.height, 3024u);
    EXPECT_EQ(found.utcOffsetSeconds, 7200);
    EXPECT_EQ(found.taken, fixtures::utcDate(2023, 6, 1, 8));
  } else {
    EXPECT_FALSE(found.cameraMake);
    EXPECT_FALSE(found.cameraModel);
    EXPECT_FALSE(found.exposureSeconds);
    EXPECT_FALSE(found.taken);
  }
  // Presence must agree both ways, so a place made up for a still without one fails too. It also
  // guards the dereferences of the expected place below.
  ASSERT_EQ(found.place.has_value(), GetParam().place.has_value());
  if (found.place) {
    // Exif keeps degrees, minutes and seconds as fractions, so a decimal degree need not survive
    // exactly. A millionth of a degree of latitude is about 11 centimetres.
    EXPECT_NEAR(found.place->latitude, GetParam().place->latitude, 1e-6);
    EXPECT_NEAR(found.place->longitude, GetParam().place->longitude, 1e-6);
  }
}

ExifFields withPlace(std::pair<double, double> place) {
  ExifFields fields = cameraFields();
  fields.place = place;
  return fields;
}

INSTANTIATE_TEST_SUITE_P(
    Stills, AStillsExif,
    ::testing::Values(
        ExifCase{"JpegFromAPhone", [] { return fixtures::jpegWithExif(fixtures::exifTiffWith(cameraFields())); }, true,
                 MediaPlace{48.858222, 2.2945}},
        ExifCase{"HeicFromAPhone",
                 [] { return fixtures::sampleHeicWithExif(64, 48, 3, fixtures::exifTiffWith(cameraFields())); }, true,
                 MediaPlace{48.858222, 2.2945}},
        ExifCase{"SouthAndWestOfGreenwich",
                 [] {
                   // Exif stores coordinates without a sign, beside letters for north or south and
                   // east or west. Both values are negative here, so a reader that ignored either
                   // letter would fail this row.
                   return fixtures::jpegWithExif(fixtures::exifTiffWith(withPlace({-33.856667, -70.65})));
                 },
                 true, MediaPlace{-33.856667, -70.65}},
        ExifCase{"JpegWithoutExif", [] { return fixtures::sampleJpeg(32, 24, 1); }, false, std::nullopt},
        ExifCase{"PngWithoutExif", [] { return fixtures::samplePng(32, 24, 1); }, false, std::nullopt}),
    [](const ::testing::TestParamInfo<ExifCase>& row) { return row.param.name; });

// One tiny fault per row: each must give nothing of the faulty part, and never throw or crash.
struct FaultCase {
  std::string name;
  std::function<Bytes()> photo;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) {
  return out << c.name;
}

class ADamagedStill : public ::testing::TestWithParam<FaultCase> {};

// An exception escaping readExif fails the row by itself, so only the place needs an assertion.
// The other fields go unchecked, because a row such as LatitudeBeyondThePole leaves them well
// formed.
TEST_P(ADamagedStill, GivesNoPlaceAndNoCrash) {
  Bytes photo = GetParam().photo();
  PhotoMetadata found = PhotoMetadataReader::readExif(photo);
  EXPECT_FALSE(found.place);
}

Bytes truncatedInsideExif() {
  Bytes photo = fixtures::jpegWithExif(fixtures::exifTiffWith(cameraFields()));
  // Twelve bytes of JPEG markers, segment length and Exif signature come before the TIFF data when
  // the Exif segment is first, so about 48 bytes of it remain. The stated segment length then runs
  // past the end of the data.
  photo.resize(60);
  return photo;
}

Bytes latitudeBeyondThePole() {
  ExifFields fields = cameraFields();
  // Latitude ends at 90 degrees. The longitude of 2.0 is valid on its own, yet the whole place
  // must be dropped.
  fields.place = {{95.0, 2.0}};
  return fixtures::jpegWithExif(fixtures::exifTiffWith(fields));
}

Bytes exifBlockLongerThanTheFile() {
  Bytes photo = fixtures::jpegWithExif(fixtures::exifTiffWith(cameraFields()));
  // Relies on the Exif segment coming straight after the two-byte start marker: bytes 2 and 3 are
  // then its own marker, and 4 and 5 its big-endian length. The segment now claims 65,535 bytes,
  // the most that field can state.
  photo[4] = std::byte{0xff};
  photo[5] = std::byte{0xff};
  return photo;
}

INSTANTIATE_TEST_SUITE_P(Faults, ADamagedStill,
                         ::testing::Values(FaultCase{"Empty", [] { return Bytes{}; }},
                                           FaultCase{"NotAnImage", [] { return Bytes(300, std::byte{'x'}); }},
                                           FaultCase{"TruncatedInsideExif", truncatedInsideExif},
                                           FaultCase{"LatitudeBeyondThePole", latitudeBeyondThePole},
                                           FaultCase{"ExifLongerThanTheFile", exifBlockLongerThanTheFile}),
                         [](const ::testing::TestParamInfo<FaultCase>& row) { return row.param.name; });

// Record and file disagree on purpose, for example 100 by 50 against 4032 by 3024 and 2024 against
// 2023, so each value found shows which source it came from.
TEST(APhotoMetadataReader, PrefersTheLibrarysFactsToTheFiles) {
  Bytes photo = fixtures::jpegWithExif(fixtures::exifTiffWith(cameraFields()));
  MediaRecord record = fixtures::heldRecord("IMG_0001.JPG", photo);
  record.uniquePath = "/backups/abc/Media/DCIM/100APPLE/IMG_0001.JPG";
  record.taken = fixtures::utcDate(2024, 1, 2, 3);
  record.timeZone = "Europe/Paris";
  record.place = MediaPlace{1.5, 2.5};
  record.albums = {"Holiday", "Paris"};
  record.width = 100;
  record.height = 50;
  // A copy goes in because the photo's size is still needed for a check below.
  PhotoMetadata found = PhotoMetadataReader::read(record, Bytes(photo), "/backups/abc");
  EXPECT_EQ(found.taken, record.taken);
  EXPECT_EQ(found.timeZone, "Europe/Paris");
  EXPECT_EQ(found.place, record.place);
  EXPECT_EQ(found.albums, record.albums);
  EXPECT_EQ(found.width, 100u);
  EXPECT_EQ(found.height, 50u);
  EXPECT_EQ(found.size, photo.size());
  // What only the file knows still comes from it.
  EXPECT_EQ(found.cameraModel, "iPhone 12 Pro");
  EXPECT_EQ(found.nameInBackup, "Media/DCIM/100APPLE/IMG_0001.JPG");
}

TEST(APhotoMetadataReader, TakesTheSizeFromTheContentWhereTheRecordHasNone) {
  Bytes photo = fixtures::sampleJpeg(16, 16, 2);
  MediaRecord record = fixtures::heldRecord("IMG_0002.JPG", photo);
  // Clears any size the record was built with, leaving the content as the source to fall back on.
  record.size.reset();
  PhotoMetadata found = PhotoMetadataReader::read(record, Bytes(photo), "/backups/held");
  EXPECT_EQ(found.size, photo.size());
  EXPECT_EQ(found.width, 16u);
}

TEST(APhotoMetadataReader, ReadsAVideoFromItsRecordAlone) {
  MediaRecord record =
      fixtures::heldRecord("IMG_0003.MOV", fixtures::movie(fixtures::movieHeader(0, 1)), MediaKind::Video);
  record.duration = 42.5;
  record.width = 1920;
  record.height = 1080;
  record.taken = fixtures::utcDate(2023, 6, 1, 12);
  // The content is empty, so the facts checked below can only come from the record. The movie
  // bytes above serve just to build that record.
  PhotoMetadata found = PhotoMetadataReader::read(record, MediaContent{}, "/backups/held");
  EXPECT_EQ(found.kind, MediaKind::Video);
  EXPECT_EQ(found.durationSeconds, 42.5);
  EXPECT_EQ(found.width, 1920u);
  EXPECT_EQ(found.taken, record.taken);
  EXPECT_FALSE(found.cameraMake);
}

TEST(APhotoMetadataReader, CutsAndCleansTheCamerasTexts) {
  ExifFields fields;
  // Seven bytes with two control characters among them, then 500 letters. The controls must vanish
  // without leaving a space, giving "Applex" at the start. The result must still be exactly
  // kLongestText long, so the cut has to count characters after the cleaning; cutting first would
  // leave it two short.
  fields.make = std::string("Ap\x01pl\ne") + std::string(500, 'x');
  PhotoMetadata found = PhotoMetadataReader::readExif(fixtures::jpegWithExif(fixtures::exifTiffWith(fields)));
  ASSERT_TRUE(found.cameraMake);
  EXPECT_EQ(found.cameraMake->substr(0, 6), "Apple" + std::string("x"));
  EXPECT_EQ(found.cameraMake->size(), PhotoMetadataReader::kLongestText);
}

// Found by the fuzz target: a year past 2262 overflows a time point's nanoseconds.
TEST(APhotoMetadataReader, GivesNoTimeForAYearNoTimePointHolds) {
  ExifFields fields = cameraFields();
  fields.dateTimeOriginal = "7201:06:01 10:00:00";
  PhotoMetadata found = PhotoMetadataReader::readExif(fixtures::jpegWithExif(fixtures::exifTiffWith(fields)));
  EXPECT_FALSE(found.taken);
  // The impossible year costs only the time; the rest of the same block is still read.
  EXPECT_EQ(found.cameraModel, "iPhone 12 Pro");
}

TEST(APhotoMetadataReader, NamesAPathOutsideItsFolderWhole) {
  MediaRecord record;
  record.uniquePath = "/elsewhere/IMG.JPG";
  EXPECT_EQ(PhotoMetadataReader::nameInBackup(record, "/backups/abc"), "/elsewhere/IMG.JPG");
  // Shares its first characters with the folder "/backups/abc" but lies in a sibling folder. A
  // plain prefix comparison would wrongly shorten it, so the match has to end at a path separator.
  record.uniquePath = "/backups/abcdef/IMG.JPG";
  EXPECT_EQ(PhotoMetadataReader::nameInBackup(record, "/backups/abc"), "/backups/abcdef/IMG.JPG");
}

}  // namespace
}  // namespace fotolode
