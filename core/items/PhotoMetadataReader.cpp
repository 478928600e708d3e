#include "items/PhotoMetadataReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <libheif/heif.h>

#include "formats/ExifCaptureTime.h"
#include "platform/HeifHandles.h"

// Exiv2 0.27 hands its images out in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include "formats/Exiv2Preparation.h"

namespace fotolode {
namespace {

// A text of the photo as a label may show it: without the padding writers add, without control
// characters, and no longer than a label should be (cut between characters, never inside one).
std::optional<std::string> shownText(std::string text) {
  std::string kept;
  kept.reserve(std::min(text.size(), PhotoMetadataReader::kLongestText));
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      if (c == '\0') break;
      continue;
    }
    kept.push_back(c);
  }
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  std::size_t start = kept.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  kept.erase(0, start);
  if (kept.size() > PhotoMetadataReader::kLongestText) {
    std::size_t cut = PhotoMetadataReader::kLongestText;
    while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;
    kept.resize(cut);
  }
  return kept;
}

const Exiv2::Exifdatum* find(const Exiv2::ExifData& exif, const char* key) {
  auto found = exif.findKey(Exiv2::ExifKey(key));
  if (found == exif.end()) return nullptr;
  return &*found;
}

std::optional<std::string> textOf(const Exiv2::ExifData& exif, const char* key) {
  const Exiv2::Exifdatum* datum = find(exif, key);
  if (!datum || datum->count() == 0) return std::nullopt;
  return shownText(datum->toString());
}

// The n-th rational of a datum as a number; none where it is missing, divides by zero or is negative.
std::optional<double> rationalOf(const Exiv2::Exifdatum& datum, long n) {
  if (datum.count() <= n) return std::nullopt;
  const Exiv2::TypeId type = datum.typeId();
  if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
    const Exiv2::Rational value = datum.toRational(n);
    if (value.second == 0) return std::nullopt;
    const double number = static_cast<double>(value.first) / value.second;
    if (!std::isfinite(number) || number < 0) return std::nullopt;
    return number;
  }
  const float number = datum.toFloat(n);
  if (!std::isfinite(number) || number < 0) return std::nullopt;
  return static_cast<double>(number);
}

std::optional<double> positiveOf(const Exiv2::ExifData& exif, const char* key) {
  const Exiv2::Exifdatum* datum = find(exif, key);
  if (!datum) return std::nullopt;
  auto value = rationalOf(*datum, 0);
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> countOf(const Exiv2::ExifData& exif, const char* key) {
  const Exiv2::Exifdatum* datum = find(exif, key);
  if (!datum || datum->count() == 0) return std::nullopt;
  const long value = datum->toLong(0);
  if (value <= 0 || static_cast<unsigned long>(value) > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Degrees, minutes and seconds with their hemisphere, as GPS writes a coordinate; none unless
// every part is there and the result lies within `limit`.
std::optional<double> coordinateOf(const Exiv2::ExifData& exif, const char* key, const char* referenceKey,
                                   char negative, char positive, double limit) {
  const Exiv2::Exifdatum* datum = find(exif, key);
  auto reference = textOf(exif, referenceKey);
  if (!datum || !reference || reference->size() != 1) return std::nullopt;
  const char hemisphere = reference->front();
  if (hemisphere != negative && hemisphere != positive) return std::nullopt;
  auto degrees = rationalOf(*datum, 0), minutes = rationalOf(*datum, 1), seconds = rationalOf(*datum, 2);
  if (!degrees || !minutes || !seconds || *minutes >= 60 || *seconds >= 60) return std::nullopt;
  const double value = *degrees + *minutes / 60 + *seconds / 3600;
  if (!std::isfinite(value) || value > limit) return std::nullopt;
  return hemisphere == negative ? -value : value;
}

// "+02:00" as seconds; none unless it is exactly so.
std::optional<int> offsetOf(const std::string& text) {
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return std::nullopt;
  for (std::size_t i : {1u, 2u, 4u, 5u}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const int hours = (text[1] - '0') * 10 + (text[2] - '0');
  const int minutes = (text[4] - '0') * 10 + (text[5] - '0');
  if (hours > 14 || minutes > 59) return std::nullopt;
  return (hours * 3600 + minutes * 60) * (text[0] == '-' ? -1 : 1);
}

std::optional<Bytes> prefixOf(MediaContent& content, std::size_t limit) {
  if (auto* file = std::get_if<ReadOnlyFile>(&content)) {
    auto prefix = file->readPrefix(limit);
    if (!prefix) return std::nullopt;
    return std::move(*prefix);
  }
  if (auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content)) {
    if (!*stream) return std::nullopt;
    Bytes bytes;
    while (bytes.size() < limit) {
      auto piece = (*stream)->next();
      if (!piece) return std::nullopt;
      if (piece->empty()) break;
      const std::size_t wanted = std::min(piece->size(), limit - bytes.size());
      bytes.insert(bytes.end(), piece->begin(), piece->begin() + static_cast<std::ptrdiff_t>(wanted));
    }
    return bytes;
  }
  if (auto* bytes = std::get_if<Bytes>(&content)) {
    if (bytes->size() > limit) bytes->resize(limit);
    return std::move(*bytes);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> sizeOfContent(const MediaContent& content) {
  if (const auto* file = std::get_if<ReadOnlyFile>(&content)) return file->size();
  if (const auto* bytes = std::get_if<Bytes>(&content)) return bytes->size();
  return std::nullopt;
}

// What the EXIF directories say, into `found`.
void takeExif(const Exiv2::ExifData& exif, PhotoMetadata& found) {
  found.cameraMake = textOf(exif, "Exif.Image.Make");
  found.cameraModel = textOf(exif, "Exif.Image.Model");
  found.lens = textOf(exif, "Exif.Photo.LensModel");
  found.exposureSeconds = positiveOf(exif, "Exif.Photo.ExposureTime");
  found.fNumber = positiveOf(exif, "Exif.Photo.FNumber");
  found.iso = countOf(exif, "Exif.Photo.ISOSpeedRatings");
  found.focalLengthMillimetres = positiveOf(exif, "Exif.Photo.FocalLength");
  auto width = countOf(exif, "Exif.Photo.PixelXDimension");
  auto height = countOf(exif, "Exif.Photo.PixelYDimension");
  if (width && height) {
    found.width = width;
    found.height = height;
  }
  auto latitude = coordinateOf(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", 'S', 'N', 90);
  auto longitude = coordinateOf(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", 'W', 'E', 180);
  if (latitude && longitude) found.place = MediaPlace{*latitude, *longitude};
  auto offset = textOf(exif, "Exif.Photo.OffsetTimeOriginal");
  if (offset) found.utcOffsetSeconds = offsetOf(*offset);
  if (auto original = textOf(exif, "Exif.Photo.DateTimeOriginal"); original) {
    if (offset) found.taken = exifDateTime(*original, std::string_view(*offset));
    if (!found.taken) found.taken = exifDateTime(*original, std::nullopt);
  }
}

// A HEIF keeps its EXIF as an item of its own, found through its boxes rather than at the start:
// libheif finds it, and the TIFF block after its four-byte offset goes to Exiv2. The picture's
// size is the primary image's. False where the bytes are no HEIF libheif reads.
bool takeHeifExif(ByteView prefix, PhotoMetadata& found) {
  const auto* data = reinterpret_cast<const uint8_t*>(prefix.data());
  const int checked = static_cast<int>(std::min<std::size_t>(prefix.size(), 1024));
  if (!heif::HeifLibrary::beginsWithFileType(data, prefix.size())) return false;
  const auto* libheif = heif::HeifLibrary::functions();
  if (!libheif) return false;
  const heif_filetype_result kind = libheif->heif_check_filetype(data, checked);
  if (kind != heif_filetype_yes_supported && kind != heif_filetype_yes_unsupported) return false;
  heif::Context context(libheif->heif_context_alloc());
  if (!context) return false;
  if (libheif->heif_context_read_from_memory_without_copy(context.get(), prefix.data(), prefix.size(), nullptr).code !=
      heif_error_Ok) {
    return false;
  }
  heif_image_handle* primaryHandle = nullptr;
  if (libheif->heif_context_get_primary_image_handle(context.get(), &primaryHandle).code != heif_error_Ok) return false;
  heif::ImageHandle primary(primaryHandle);
  const int width = libheif->heif_image_handle_get_width(primary.get());
  const int height = libheif->heif_image_handle_get_height(primary.get());
  heif_item_id id = 0;
  if (libheif->heif_image_handle_get_list_of_metadata_block_IDs(primary.get(), "Exif", &id, 1) == 1) {
    const std::size_t size = libheif->heif_image_handle_get_metadata_size(primary.get(), id);
    if (size > 4 && size <= prefix.size()) {
      std::vector<Exiv2::byte> block(size);
      if (libheif->heif_image_handle_get_metadata(primary.get(), id, block.data()).code == heif_error_Ok) {
        const std::size_t skip = (std::size_t{block[0]} << 24 | std::size_t{block[1]} << 16 |
                                  std::size_t{block[2]} << 8 | std::size_t{block[3]}) +
                                 4;
        if (skip < size) {
          Exiv2::ExifData exif;
          Exiv2::ExifParser::decode(exif, block.data() + skip, static_cast<uint32_t>(size - skip));
          takeExif(exif, found);
        }
      }
    }
  }
  if (!found.width && width > 0 && height > 0) {
    found.width = static_cast<std::uint32_t>(width);
    found.height = static_cast<std::uint32_t>(height);
  }
  return true;
}

}  // namespace

PhotoMetadata PhotoMetadataReader::readExif(ByteView prefix) {
  PhotoMetadata found;
  if (prefix.empty() || prefix.size() > static_cast<std::size_t>(LONG_MAX) || prefix.size() > UINT32_MAX) {
    return found;
  }
  prepareExiv2();
  // Exiv2 reports bad input by throwing; none of it may leave this reader, and what was read
  // before the throw is dropped with it.
  try {
    if (takeHeifExif(prefix, found)) return found;
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(prefix.data()),
                                           static_cast<long>(prefix.size()));
    if (!image.get()) return found;
    image->readMetadata();
    takeExif(image->exifData(), found);
    if (!found.width && image->pixelWidth() > 0 && image->pixelHeight() > 0) {
      found.width = static_cast<std::uint32_t>(image->pixelWidth());
      found.height = static_cast<std::uint32_t>(image->pixelHeight());
    }
    return found;
  } catch (...) {
    return PhotoMetadata{};
  }
}

std::string PhotoMetadataReader::nameInBackup(const MediaRecord& record, const std::filesystem::path& backupFolder) {
  std::string folder = backupFolder.string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string& path = record.uniquePath;
  if (!folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
      (folder == "/" || path[folder.size()] == '/')) {
    return path.substr(folder == "/" ? 1 : folder.size() + 1);
  }
  return path;
}

PhotoMetadata PhotoMetadataReader::read(const MediaRecord& record, MediaContent content,
                                        const std::filesystem::path& backupFolder) {
  PhotoMetadata metadata;
  // Asked before the prefix is taken, which may move the bytes out of the content.
  const std::optional<std::uint64_t> contentSize = sizeOfContent(content);
  if (record.kind == MediaKind::Photo) {
    if (auto prefix = prefixOf(content, kExifPrefix)) metadata = readExif(*prefix);
  }
  metadata.kind = record.kind;
  // The record's facts come first: the library knew the place and time even where the file's
  // EXIF was stripped, and it knew them as the person last set them.
  if (record.taken) metadata.taken = record.taken;
  else if (!metadata.taken && record.date) metadata.taken = record.date;
  metadata.timeZone = record.timeZone;
  if (record.width && record.height && *record.width > 0 && *record.height > 0) {
    metadata.width = record.width;
    metadata.height = record.height;
  }
  if (record.place) metadata.place = record.place;
  // A file of its own, or bytes, are exactly the item; the catalogue's count is for what is read
  // otherwise (decrypted on the way).
  metadata.size = contentSize ? contentSize : record.size;
  metadata.durationSeconds = record.duration;
  metadata.albums = record.albums;
  metadata.nameInBackup = nameInBackup(record, backupFolder);
  return metadata;
}

}  // namespace fotolode

#pragma GCC diagnostic pop
