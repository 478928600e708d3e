#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/Bytes.h"

namespace fotolode::fixtures {

// What a camera writes into a photo's EXIF, each part left out where empty.
struct ExifFields {
  std::optional<std::string> make;
  std::optional<std::string> model;
  std::optional<std::string> lens;
  // Rationals as the camera writes them: 1/120 s, f/1.8 as 18/10, 4.2 mm as 42/10.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> exposureTime;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> fNumber;
  std::optional<std::uint16_t> iso;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> focalLength;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> pixelSize;
  // Signed degrees, written as degrees, minutes and seconds with their hemisphere.
  std::optional<std::pair<double, double>> place;
  std::optional<std::string> dateTimeOriginal;
  std::optional<std::string> offsetTimeOriginal;
};

// A TIFF block (little-endian) holding those fields, written by Exiv2, for jpegWithExif or
// sampleHeicWithExif.
Bytes exifTiffWith(const ExifFields& fields);

}  // namespace fotolode::fixtures
