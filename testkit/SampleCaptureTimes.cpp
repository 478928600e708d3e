/*
 * Builds small QuickTime and JPEG byte sequences that carry a capture time. Integers are written a
 * byte at a time, big-endian for boxes and JPEG segments and little-endian for TIFF, so the host's
 * byte order plays no part. For a movie, the box from movieHeader goes into movie; for a photo,
 * the block from exifTiff goes into jpegWithExif.
 */
#include "SampleCaptureTimes.h"

#include "SampleImages.h"

namespace fotolode::fixtures {
namespace {

void putBig(Bytes& bytes, std::uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xff));
}

void putLittle(Bytes& bytes, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xff));
}

void putText(Bytes& bytes, std::string_view text) {
  for (char c : text) bytes.push_back(static_cast<std::byte>(c));
}

}  // namespace

Bytes isoBox(std::string_view type, const Bytes& body) {
  Bytes bytes;
  // The size counts its own four bytes and the four of `type`, so the empty `trak` box says 8.
  putBig(bytes, 8 + body.size(), 4);
  putText(bytes, type);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

Bytes movieHeader(int version, std::uint64_t created) {
  Bytes body;
  putBig(body, static_cast<std::uint64_t>(version) << 24, 4);
  // Version 1 holds a 64-bit time; otherwise the bits of `created` above the low 32 are dropped.
  putBig(body, created, version == 1 ? 8 : 4);
  body.resize(body.size() + 80);  // the rest of a real header: times, rate, matrix
  return isoBox("mvhd", body);
}

Bytes concat(std::vector<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

Bytes ftyp() {
  Bytes body;
  putText(body, "qt  ");
  putBig(body, 0, 4);
  return isoBox("ftyp", body);
}

// A movie as a phone writes it: its media data first, its header after.
Bytes movie(const Bytes& header) {
  return concat(
      {ftyp(), isoBox("mdat", Bytes(1000, std::byte{7})), isoBox("moov", concat({header, isoBox("trak", {})}))});
}

// A TIFF block (little-endian) whose EXIF directory holds DateTimeOriginal and, where given,
// OffsetTimeOriginal, as a camera writes them.
Bytes exifTiff(std::string_view original, std::optional<std::string_view> offset) {
  Bytes tiff;
  putText(tiff, "II");
  putLittle(tiff, 42, 2);
  putLittle(tiff, 8, 4);
  // IFD0: one entry, the pointer to the EXIF directory at 26.
  putLittle(tiff, 1, 2);
  putLittle(tiff, 0x8769, 2);
  putLittle(tiff, 4, 2);
  putLittle(tiff, 1, 4);
  putLittle(tiff, 26, 4);
  putLittle(tiff, 0, 4);
  const std::uint32_t count = offset ? 2 : 1;
  // The texts start right after the EXIF directory: its count, 12 bytes an entry and the link to a
  // next directory. One entry gives 44, two give 56.
  const std::uint32_t data = 26 + 2 + 12 * count + 4;
  putLittle(tiff, count, 2);
  putLittle(tiff, 0x9003, 2);
  putLittle(tiff, 2, 2);
  putLittle(tiff, 20, 4);
  putLittle(tiff, data, 4);
  if (offset) {
    putLittle(tiff, 0x9011, 2);
    putLittle(tiff, 2, 2);
    putLittle(tiff, 7, 4);
    putLittle(tiff, data + 20, 4);
  }
  putLittle(tiff, 0, 4);
  putText(tiff, original);
  // Pads or cuts to the 20 bytes the entry declares, closing zero included, so the offset text
  // lands at data + 20.
  tiff.resize(data + 20);
  if (offset) {
    putText(tiff, *offset);
    tiff.resize(data + 27);
  }
  return tiff;
}

Bytes jpegWithExif(const Bytes& tiff) {
  Bytes jpeg;
  putBig(jpeg, 0xffd8, 2);
  putBig(jpeg, 0xffe1, 2);
  // Counts these two length bytes and the six of the identifier, but not the marker.
  putBig(jpeg, 2 + 6 + tiff.size(), 2);
  putText(jpeg, std::string_view("Exif\0\0", 6));
  jpeg.insert(jpeg.end(), tiff.begin(), tiff.end());
  Bytes image = fixtures::sampleJpeg(16, 16, 1);
  // Leaves out the sample's own start marker, since one is already written.
  jpeg.insert(jpeg.end(), image.begin() + 2, image.end());
  return jpeg;
}

}  // namespace fotolode::fixtures
