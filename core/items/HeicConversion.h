#pragma once

#include <string>

#include "platform/Bytes.h"
#include "platform/Result.h"

namespace fotolode {

// A HEIC still made into a JPEG that every program opens: the primary image, its EXIF and its
// colour profile kept. Where the EXIF is kept the pixels stay as the camera stored them and the
// EXIF orientation says how to turn them, as in the camera's own JPEGs; without EXIF the image is
// turned as the HEIC says. The bytes are outside input: a file libheif refuses is a failure, never
// a crash.
class HeicConversion {
 public:
  static constexpr int kQuality = 92;
  // Well above the 48 megapixels of today's phones, well below what would exhaust memory.
  static constexpr long long kLargestSide = 16384;
  static constexpr long long kLargestArea = 120'000'000;

  // Whether `prefix` (the file's first bytes; 12 are enough) begins a HEIC or HEIF still.
  static bool isHeic(ByteView prefix);
  // The JPEG, or why there is none.
  static Result<Bytes, std::string> toJpeg(ByteView heic);
};

}  // namespace fotolode
