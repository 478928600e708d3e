/*
 * Turns a set of optional photo fields into the bytes of a little-endian TIFF block by way of
 * Exiv2. Fields that are present are put into one ExifData, fractions and coordinates through the
 * helpers, and the whole is then encoded and copied into Bytes.
 */
#include "SampleExif.h"

#include <cmath>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace fotolode::fixtures {
namespace {

// Builds the value as an unsigned rational itself, so numerator and denominator are stored as
// given, not reduced. Exiv2 clones the value on add, so a local one is enough.
void putUnsignedRational(Exiv2::ExifData& exif, const char* key, std::pair<std::uint32_t, std::uint32_t> value) {
  Exiv2::URationalValue written;
  written.value_.push_back({value.first, value.second});
  exif.add(Exiv2::ExifKey(key), &written);
}

void putCoordinate(Exiv2::ExifData& exif, const char* key, const char* referenceKey, double degrees, char negative,
                   char positive) {
  const double whole = std::fabs(degrees);
  const auto d = static_cast<std::uint32_t>(whole);
  const auto m = static_cast<std::uint32_t>((whole - d) * 60);
  const auto s = static_cast<std::uint32_t>(std::lround(((whole - d) * 60 - m) * 60 * 1000));
  Exiv2::URationalValue written;
  written.value_ = {{d, 1}, {m, 1}, {s, 1000}};
  exif.add(Exiv2::ExifKey(key), &written);
  exif[referenceKey] = std::string(1, degrees < 0 ? negative : positive);
}

}  // namespace

Bytes exifTiffWith(const ExifFields& fields) {
  Exiv2::ExifData exif;
  if (fields.make) exif["Exif.Image.Make"] = *fields.make;
  if (fields.model) exif["Exif.Image.Model"] = *fields.model;
  if (fields.lens) exif["Exif.Photo.LensModel"] = *fields.lens;
  if (fields.exposureTime) putUnsignedRational(exif, "Exif.Photo.ExposureTime", *fields.exposureTime);
  if (fields.fNumber) putUnsignedRational(exif, "Exif.Photo.FNumber", *fields.fNumber);
  // The C++ type assigned picks the EXIF type: this 16-bit number becomes a SHORT, the 32-bit
  // pixel sizes below become LONGs.
  if (fields.iso) exif["Exif.Photo.ISOSpeedRatings"] = *fields.iso;
  if (fields.focalLength) putUnsignedRational(exif, "Exif.Photo.FocalLength", *fields.focalLength);
  if (fields.pixelSize) {
    exif["Exif.Photo.PixelXDimension"] = fields.pixelSize->first;
    exif["Exif.Photo.PixelYDimension"] = fields.pixelSize->second;
  }
  if (fields.place) {
    putCoordinate(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", fields.place->first, 'S', 'N');
    putCoordinate(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", fields.place->second, 'W', 'E');
  }
  if (fields.dateTimeOriginal) exif["Exif.Photo.DateTimeOriginal"] = *fields.dateTimeOriginal;
  if (fields.offsetTimeOriginal) exif["Exif.Photo.OffsetTimeOriginal"] = *fields.offsetTimeOriginal;
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
  Bytes bytes;
  bytes.reserve(blob.size());
  for (Exiv2::byte b : blob) bytes.push_back(static_cast<std::byte>(b));
  return bytes;
}

}  // namespace fotolode::fixtures

#pragma GCC diagnostic pop
