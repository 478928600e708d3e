#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Bytes.h"

namespace fotolode::fixtures {

// The pieces of a QuickTime movie, written by hand so a test can also break them: a box of `type`
// around `body`, a movie header (`mvhd`) of `version` 0 or 1 with its creation time in seconds
// since 1904, a file type box, and a movie with its media data before its header, as a phone
// writes it.
Bytes isoBox(std::string_view type, const Bytes& body);
Bytes movieHeader(int version, std::uint64_t created);
Bytes ftyp();
Bytes movie(const Bytes& header);
Bytes concat(std::vector<Bytes> parts);

// A TIFF block (little-endian) whose EXIF directory holds DateTimeOriginal ("2023:06:01 10:00:00")
// and, where given, OffsetTimeOriginal ("+02:00"), as a camera writes them; and a real JPEG that
// carries it in its APP1 segment.
Bytes exifTiff(std::string_view original, std::optional<std::string_view> offset);
Bytes jpegWithExif(const Bytes& tiff);

}  // namespace fotolode::fixtures
